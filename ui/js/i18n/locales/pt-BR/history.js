export default {
  loading: 'Carregando dados do arquivo…',
  reset: 'Redefinir',
  selectDish: 'Selecionar antena',
};
