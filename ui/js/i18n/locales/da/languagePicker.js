export default {
  search: 'Søg efter sprog...',
};
