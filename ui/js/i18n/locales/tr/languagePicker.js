export default {
  search: 'Dil ara...',
  noMatch: 'Aramanızla eşleşen dil yok',
};
