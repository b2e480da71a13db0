export default {
  hardware: 'Hardver',
  software: 'Softver',
  uptime: 'Vreme rada',
  wan: 'WAN',
  public: 'Javna',
  staleSeconds: 'Nema odgovora {{seconds}} s',
  staleMinutes: 'Nema odgovora {{minutes}} min',
};
