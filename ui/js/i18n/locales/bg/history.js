export default {
  loading: 'Зареждане на архивни данни…',
  reset: 'Нулиране',
  selectDish: 'Изберете антена',
};
