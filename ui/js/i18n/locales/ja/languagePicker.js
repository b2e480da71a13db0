export default {
  search: '言語を検索...',
};
