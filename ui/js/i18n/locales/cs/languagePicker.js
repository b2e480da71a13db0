export default {
  search: 'Hledat jazyk...',
  noMatch: 'Hledání neodpovídá žádný jazyk',
};
