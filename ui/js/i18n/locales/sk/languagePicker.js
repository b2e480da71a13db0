export default {
  search: 'Hľadať jazyky...',
  noMatch: 'Vyhľadávaniu nezodpovedá žiadny jazyk',
};
