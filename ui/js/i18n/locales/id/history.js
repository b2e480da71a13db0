export default {
  loading: 'Memuat data arsip…',
  reset: 'Atur ulang',
  selectDish: 'Pilih antena',
};
