export default {
  search: 'Pesquisar idiomas...',
};
