export default {
  search: '言語を検索...',
  noMatch: '検索に一致する言語はありません',
};
