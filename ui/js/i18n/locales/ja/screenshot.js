export default {
  saved: 'スクリーンショットをダウンロードフォルダーに保存しました：{{filename}}',
  failed: 'スクリーンショットに失敗しました',
};
