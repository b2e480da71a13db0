export default {
  search: 'Пошук мов...',
};
