export default {
  loading: 'Memuatkan data arkib…',
  reset: 'Set semula',
  selectDish: 'Pilih piring',
};
