export default {
  loading: 'Archív adatok betöltése…',
  reset: 'Visszaállítás',
  selectDish: 'Antenna kiválasztása',
};
