export default {
  loading: 'Nilo-load ang archive data…',
  reset: 'I-reset',
  selectDish: 'Pumili ng dish',
};
