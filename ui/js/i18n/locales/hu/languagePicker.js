export default {
  search: 'Nyelv keresése...',
};
