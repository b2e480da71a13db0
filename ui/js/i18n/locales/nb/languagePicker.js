export default {
  search: 'Søk etter språk...',
};
