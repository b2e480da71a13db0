export default {
  loading: 'Učitavanje arhivskih podataka…',
  reset: 'Poništi',
  selectDish: 'Izaberite antenu',
};
