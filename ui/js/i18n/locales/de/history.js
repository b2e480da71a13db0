export default {
  loading: 'Archivdaten werden geladen…',
  reset: 'Zurücksetzen',
  selectDish: 'Antenne wählen',
};
