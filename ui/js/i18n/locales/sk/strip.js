export default {
  hardware: 'Hardvér',
  software: 'Softvér',
  uptime: 'Doba prevádzky',
  wan: 'WAN',
  public: 'Verejná',
};
