export default {
  search: 'Dil ara...',
};
