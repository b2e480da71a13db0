export default {
  enabled: '흐림 모드 켜짐 — 민감한 데이터가 숨겨집니다',
  disabled: '흐림 모드 꺼짐',
};
