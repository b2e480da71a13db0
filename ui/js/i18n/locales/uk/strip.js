export default {
  hardware: 'Апаратура',
  software: 'ПЗ',
  uptime: 'Час роботи',
  wan: 'WAN',
  public: 'Публічна',
};
