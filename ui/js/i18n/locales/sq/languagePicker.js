export default {
  search: 'Kërkoni gjuhë...',
};
