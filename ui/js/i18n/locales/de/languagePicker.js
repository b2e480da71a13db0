export default {
  search: 'Sprachen suchen...',
  noMatch: 'Keine Sprache passt zu Ihrer Suche',
};
