export default {
  hardware: 'Hardver',
  software: 'Softver',
  uptime: 'Vrijeme rada',
  wan: 'WAN',
  public: 'Javna',
  staleSeconds: 'Nema odgovora {{seconds}} s',
  staleMinutes: 'Nema odgovora {{minutes}} min',
};
