export default {
  search: 'Пребарај јазици...',
};
