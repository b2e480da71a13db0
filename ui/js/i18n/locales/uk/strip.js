export default {
  hardware: 'Апаратура',
  software: 'ПЗ',
  uptime: 'Час роботи',
  wan: 'WAN',
  public: 'Публічна',
  staleSeconds: 'Немає відповіді {{seconds}} с',
  staleMinutes: 'Немає відповіді {{minutes}} хв',
};
