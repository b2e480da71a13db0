export default {
  search: 'Pretražite jezike...',
};
