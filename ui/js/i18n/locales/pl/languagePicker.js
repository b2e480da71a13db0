export default {
  search: 'Szukaj języków...',
  noMatch: 'Żaden język nie pasuje do wyszukiwania',
};
