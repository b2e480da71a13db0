export default {
  search: 'Leita að tungumáli...',
};
