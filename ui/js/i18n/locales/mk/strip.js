export default {
  hardware: 'Хардвер',
  software: 'Софтвер',
  uptime: 'Време на работа',
  wan: 'WAN',
  public: 'Јавна',
  staleSeconds: 'Нема одговор {{seconds}} с',
  staleMinutes: 'Нема одговор {{minutes}} мин',
};
