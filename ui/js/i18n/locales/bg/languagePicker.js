export default {
  search: 'Търсене на език...',
};
