export default {
  search: 'Szukaj języków...',
};
