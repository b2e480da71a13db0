export default {
  search: 'Rechercher une langue...',
  noMatch: 'Aucune langue ne correspond à votre recherche',
};
