export default {
  search: 'Talen zoeken...',
};
