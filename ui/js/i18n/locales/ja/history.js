export default {
  loading: 'アーカイブデータを読み込み中…',
  reset: 'リセット',
  selectDish: 'アンテナを選択',
};
