export default {
  search: 'Пошук мов...',
  noMatch: 'Жодна мова не відповідає пошуку',
};
