export default {
  loading: 'Се вчитуваат архивските податоци…',
  reset: 'Ресетирај',
  selectDish: 'Изберете антена',
};
