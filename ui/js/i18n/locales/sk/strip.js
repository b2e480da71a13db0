export default {
  hardware: 'Hardvér',
  software: 'Softvér',
  uptime: 'Doba prevádzky',
  wan: 'WAN',
  public: 'Verejná',
  staleSeconds: 'Bez odpovede {{seconds}} s',
  staleMinutes: 'Bez odpovede {{minutes}} min',
};
