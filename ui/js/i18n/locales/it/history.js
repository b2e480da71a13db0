export default {
  loading: 'Caricamento dei dati d\'archivio…',
  reset: 'Reimposta',
  selectDish: 'Seleziona antenna',
};
