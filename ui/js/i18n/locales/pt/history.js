export default {
  loading: 'A carregar dados do arquivo…',
  reset: 'Repor',
  selectDish: 'Selecionar antena',
};
