export default {
  hardware: 'Хардвер',
  software: 'Софтвер',
  uptime: 'Време на работа',
  wan: 'WAN',
  public: 'Јавна',
};
