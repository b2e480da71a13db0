export default {
  search: 'Pesquisar idiomas...',
  noMatch: 'Nenhum idioma corresponde à sua pesquisa',
};
