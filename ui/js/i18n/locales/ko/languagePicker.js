export default {
  search: '언어 검색...',
  noMatch: '검색과 일치하는 언어가 없습니다',
};
