export default {
  search: 'Sök språk...',
};
