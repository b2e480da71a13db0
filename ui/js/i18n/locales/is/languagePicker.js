export default {
  search: 'Leita að tungumáli...',
  noMatch: 'Ekkert tungumál passar við leitina',
};
