export default {
  loading: 'Laster inn arkivdata…',
  reset: 'Tilbakestill',
  selectDish: 'Velg antenne',
};
