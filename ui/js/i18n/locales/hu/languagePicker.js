export default {
  search: 'Nyelv keresése...',
  noMatch: 'Egyetlen nyelv sem felel meg a keresésnek',
};
