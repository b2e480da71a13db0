export default {
  loading: 'Arşiv verileri yükleniyor…',
  reset: 'Sıfırla',
  selectDish: 'Anten seç',
};
