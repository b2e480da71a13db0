export default {
  lost: '接続切断 — アンテナがオフラインです',
  restored: '接続が回復しました',
  diagnose: '診断',
  dismiss: '閉じる',
  lostAnnouncement: 'Starlink アンテナとの接続が切れました',
  restoredAnnouncement: 'Starlink アンテナとの接続が回復しました',
};
