export default {
  loading: 'Se încarcă datele din arhivă…',
  reset: 'Resetează',
  selectDish: 'Selectați antena',
};
