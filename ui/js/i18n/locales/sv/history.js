export default {
  loading: 'Läser in arkivdata…',
  reset: 'Återställ',
  selectDish: 'Välj parabol',
};
