export default {
  hardware: 'Strojna oprema',
  software: 'Programska oprema',
  uptime: 'Čas delovanja',
  wan: 'WAN',
  public: 'Javni',
};
