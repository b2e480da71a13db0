export default {
  search: 'Cerca lingue...',
  noMatch: 'Nessuna lingua corrisponde alla ricerca',
};
