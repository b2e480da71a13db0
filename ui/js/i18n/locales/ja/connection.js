export default {
  lost: '接続切断 — アンテナがオフラインです',
  restored: '接続が回復しました',
  diagnose: '診断',
  dismiss: '閉じる',
  lostAnnouncement: 'Starlink アンテナとの接続が切れました',
  restoredAnnouncement: 'Starlink アンテナとの接続が回復しました',
  storeDiskFull: 'ディスクがいっぱいです：測定値は保存されていません',
  storeReadOnly: 'データベースが読み取り専用です：測定値は保存されていません',
  storeIoError: 'ディスクがエラーを報告しています：測定値は保存されていません',
  storeFailed: 'データベースが新しいデータを受け付けません：測定値は保存されていません',
  storeRecovered: '測定値の保存を再開しました',
  notSaving: '保存停止中',
};
