export default {
  search: 'Maghanap ng wika...',
};
