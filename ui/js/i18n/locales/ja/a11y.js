export default {
  skipToContent: 'メインコンテンツへスキップ',
  closeEsc: '閉じる（Esc）',
  dismiss: '閉じる',
  mainNavigation: 'メインナビゲーション',
};
