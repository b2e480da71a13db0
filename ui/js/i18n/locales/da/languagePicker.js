export default {
  search: 'Søg efter sprog...',
  noMatch: 'Intet sprog matcher din søgning',
};
