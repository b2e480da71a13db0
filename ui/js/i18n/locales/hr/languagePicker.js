export default {
  search: 'Pretraži jezike...',
};
