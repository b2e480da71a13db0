export default {
  hardware: 'Perkakasan',
  software: 'Perisian',
  uptime: 'Masa hidup',
  wan: 'WAN',
  public: 'Awam',
};
