export default {
  search: 'Rechercher une langue...',
};
