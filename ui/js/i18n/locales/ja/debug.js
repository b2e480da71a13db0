export default {
  tabsLabel: 'デバッグのセクション',
  tabs: {
    telemetry: '生のテレメトリ',
    log: 'アクティビティログ',
    network: 'ネットワーク',
  },
  raw: {
    sourceLabel: 'ソース',
    noData: 'データなし',
  },
  log: {
    count_other: '{{count}} 件',
    clear: 'クリア',
    copied: 'ログをクリップボードにコピーしました',
    copyFailed: 'ログをコピーできませんでした',
    cleared: 'ログを消去しました',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: '診断を実行',
    running: '実行中…',
    pending: '保留中',
    reachable: '到達可能',
    unreachable: '到達不能',
    route: '経路',
    system: 'このコンピューター',
    bind: 'インターフェースのバインド',
    vpn: 'VPN',
    interfaces: 'インターフェース',
    hintsTitle: '診断結果',
    bindEnabled: '有効（{{iface}}）',
    bindDisabled: '無効',
    vpnDetected: 'VPN を検出',
    noVpn: 'VPN は検出されません',
    noIssues: '問題は検出されませんでした',
  },
  hints: {
    neitherReachable:
      'アンテナにもルーターにも到達できません。デバイスが Starlink の Wi-Fi ネットワークに接続されているか確認してください。',
    vpnTunnel:
      'アンテナへの通信が VPN トンネルを経由しています。「設定」→「ネットワーク」でインターフェースのバインドを有効にすると、Starlink の通信が VPN を迂回します。',
    dishUnreachable: 'ルーターには到達できますが、アンテナには到達できません。再起動中か一時的に利用できない可能性があります。',
    routerUnreachable:
      'アンテナには到達できますが、ルーターには到達できません。macOS では開発版にローカルネットワークの許可が必要な場合があります —「システム設定」→「プライバシーとセキュリティ」→「ローカルネットワーク」を確認してください。',
    macLocalNetwork:
      'macOS では、「システム設定」→「プライバシーとセキュリティ」→「ローカルネットワーク」で Quilm にローカルネットワークの許可があることを確認してください。',
  },
};
