export default {
  search: 'Sök språk...',
  noMatch: 'Inget språk matchar din sökning',
};
