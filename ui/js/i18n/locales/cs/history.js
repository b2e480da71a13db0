export default {
  loading: 'Načítání archivních dat…',
  reset: 'Obnovit',
  selectDish: 'Vybrat anténu',
};
