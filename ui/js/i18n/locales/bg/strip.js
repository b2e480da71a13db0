export default {
  hardware: 'Хардуер',
  software: 'Софтуер',
  uptime: 'Време на работа',
  wan: 'WAN',
  public: 'Публичен',
  staleSeconds: 'Няма отговор от {{seconds}} сек',
  staleMinutes: 'Няма отговор от {{minutes}} мин',
};
