export default {
  hardware: 'Donanım',
  software: 'Yazılım',
  uptime: 'Çalışma süresi',
  wan: 'WAN',
  public: 'Genel',
};
