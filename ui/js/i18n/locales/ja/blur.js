export default {
  enabled: 'ぼかしモードを有効にしました — 機密データを非表示',
  disabled: 'ぼかしモードを無効にしました',
};
