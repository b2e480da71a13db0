export default {
  search: 'Iskanje jezikov ...',
};
