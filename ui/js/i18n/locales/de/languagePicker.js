export default {
  search: 'Sprachen suchen...',
};
