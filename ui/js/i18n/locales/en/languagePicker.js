export default {
  search: 'Search languages...',
};
