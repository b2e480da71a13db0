export default {
  loading: 'Arhiiviandmete laadimine…',
  reset: 'Lähtesta',
  selectDish: 'Vali antenn',
};
