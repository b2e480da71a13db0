export default {
  loading: 'Įkeliami archyvo duomenys…',
  reset: 'Atkurti',
  selectDish: 'Pasirinkti anteną',
};
