export default {
  search: 'Hledat jazyk...',
};
