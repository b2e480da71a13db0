export default {
  loading: '보관 데이터 로드 중…',
  reset: '초기화',
  selectDish: '안테나 선택',
};
