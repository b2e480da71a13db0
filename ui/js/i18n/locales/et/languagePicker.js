export default {
  search: 'Otsi keelt...',
};
