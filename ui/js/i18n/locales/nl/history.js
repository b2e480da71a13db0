export default {
  loading: 'Archiefgegevens laden…',
  reset: 'Herstellen',
  selectDish: 'Schotel kiezen',
};
