export default {
  loading: 'Načítavajú sa archívne údaje…',
  reset: 'Obnoviť',
  selectDish: 'Vybrať anténu',
};
