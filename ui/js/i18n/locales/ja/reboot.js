export default {
  title: 'アンテナを再起動しますか？',
  message: 'Starlink アンテナが再起動し、約 2〜3 分間オフラインになります。',
  warningTitle: 'アクティブな接続は切断されます',
  warningBody: 'ネットワーク上のすべてのデバイスで一時的にインターネットが使えなくなります。',
  cancel: 'キャンセル',
  confirm: '今すぐ再起動',
  countdown: '{{seconds}} 後に再起動…',
  rebooting: '再起動中…',
  sent: '再起動コマンドを送信しました',
  restarting: 'アンテナを再起動中…',
  failed: '再起動に失敗しました',
  close: '閉じる',
};
