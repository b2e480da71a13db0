export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Doba provozu',
  wan: 'WAN',
  public: 'Veřejná',
};
