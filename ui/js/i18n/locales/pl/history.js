export default {
  loading: 'Wczytywanie danych archiwalnych…',
  reset: 'Resetuj',
  selectDish: 'Wybierz antenę',
};
