export default {
  hardware: 'Strojje',
  software: 'Programje',
  uptime: 'Čas delovanja',
  wan: 'WAN',
  public: 'Javni',
  staleSeconds: 'Ni odgovora {{seconds}} s',
  staleMinutes: 'Ni odgovora {{minutes}} min',
};
