export default {
  hardware: 'Riistvara',
  software: 'Tarkvara',
  uptime: 'Tööaeg',
  wan: 'WAN',
  public: 'Avalik',
};
