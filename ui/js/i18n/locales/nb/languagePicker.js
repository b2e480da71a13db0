export default {
  search: 'Søk etter språk...',
  noMatch: 'Ingen språk samsvarer med søket',
};
