export default {
  search: 'Buscar idiomas...',
  noMatch: 'Nenhum idioma corresponde à sua pesquisa',
};
