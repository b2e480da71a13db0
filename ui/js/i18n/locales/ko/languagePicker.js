export default {
  search: '언어 검색...',
};
