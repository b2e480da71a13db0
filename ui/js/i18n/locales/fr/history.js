export default {
  loading: 'Chargement des archives…',
  reset: 'Réinitialiser',
  selectDish: 'Choisir l’antenne',
};
