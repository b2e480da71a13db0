export default {
  search: 'Hľadať jazyky...',
};
