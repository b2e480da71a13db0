export default {
  loading: 'Nalaganje arhivskih podatkov …',
  reset: 'Ponastavi',
  selectDish: 'Izberite anteno',
};
