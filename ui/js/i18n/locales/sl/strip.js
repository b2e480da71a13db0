export default {
  hardware: 'Strojje',
  software: 'Programje',
  uptime: 'Čas delovanja',
  wan: 'WAN',
  public: 'Javni',
};
