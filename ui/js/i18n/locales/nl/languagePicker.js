export default {
  search: 'Talen zoeken...',
  noMatch: 'Geen taal komt overeen met je zoekopdracht',
};
