export default {
  search: 'Cerca lingue...',
};
