export default {
  search: 'Iskanje jezikov ...',
  noMatch: 'Iskanju ne ustreza noben jezik',
};
