export default {
  search: 'Buscar idiomas...',
  noMatch: 'Ningún idioma coincide con tu búsqueda',
};
