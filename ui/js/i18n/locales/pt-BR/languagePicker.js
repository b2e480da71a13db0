export default {
  search: 'Buscar idiomas...',
};
