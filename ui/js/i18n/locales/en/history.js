export default {
  loading: 'Loading archive data…',
  reset: 'Reset',
  selectDish: 'Select dish',
};
