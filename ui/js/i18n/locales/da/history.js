export default {
  loading: 'Indlæser arkivdata…',
  reset: 'Nulstil',
  selectDish: 'Vælg parabol',
};
