export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Doba provozu',
  wan: 'WAN',
  public: 'Veřejná',
  staleSeconds: 'Bez odpovědi {{seconds}} s',
  staleMinutes: 'Bez odpovědi {{minutes}} min',
};
