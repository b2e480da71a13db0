export default {
  hardware: 'Donanım',
  software: 'Yazılım',
  uptime: 'Çalışma süresi',
  wan: 'WAN',
  public: 'Genel',
  staleSeconds: 'Yanıt yok: {{seconds}} sn',
  staleMinutes: 'Yanıt yok: {{minutes}} dk',
};
