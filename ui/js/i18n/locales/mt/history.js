export default {
  loading: 'Qed titgħabba d-data tal-arkivju…',
  reset: 'Irrisettja',
  selectDish: 'Agħżel antenna',
};
