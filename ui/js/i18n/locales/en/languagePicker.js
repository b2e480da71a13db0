export default {
  search: 'Search languages...',
  noMatch: 'No language matches your search',
};
