export default {
  search: 'Hae kieliä...',
};
