export default {
  search: 'Fittex lingwa...',
};
