export default {
  hardware: 'Aparatūra',
  software: 'Programmatūra',
  uptime: 'Darbības laiks',
  wan: 'WAN',
  public: 'Publiskā',
};
