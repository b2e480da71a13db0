export default {
  hardware: 'Хардуер',
  software: 'Софтуер',
  uptime: 'Време на работа',
  wan: 'WAN',
  public: 'Публичен',
};
