export default {
  search: 'Αναζήτηση γλωσσών...',
};
