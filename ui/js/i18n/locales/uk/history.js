export default {
  loading: 'Завантаження архівних даних…',
  reset: 'Скинути',
  selectDish: 'Вибрати антену',
};
