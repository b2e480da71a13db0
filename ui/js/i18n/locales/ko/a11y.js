export default {
  skipToContent: '본문으로 건너뛰기',
  closeEsc: '닫기(Esc)',
  dismiss: '닫기',
  mainNavigation: '주 탐색',
};
