export default {
  loading: 'Φόρτωση δεδομένων αρχείου…',
  reset: 'Επαναφορά',
  selectDish: 'Επιλογή κεραίας',
};
