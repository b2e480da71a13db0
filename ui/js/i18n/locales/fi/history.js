export default {
  loading: 'Ladataan arkistotietoja…',
  reset: 'Palauta',
  selectDish: 'Valitse antenni',
};
