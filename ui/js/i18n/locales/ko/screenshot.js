export default {
  saved: '스크린샷을 다운로드 폴더에 저장했습니다: {{filename}}',
  failed: '스크린샷 실패',
};
