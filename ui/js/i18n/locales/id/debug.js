export default {
  tabsLabel: 'Bagian debug',
  tabs: {
    telemetry: 'Telemetri mentah',
    log: 'Log aktivitas',
    network: 'Jaringan',
  },
  raw: {
    sourceLabel: 'Sumber',
    noData: 'Tidak ada data',
  },
  log: {
    count_other: '{{count}} entri',
    clear: 'Bersihkan',
    copied: 'Log disalin ke papan klip',
    copyFailed: 'Gagal menyalin log',
    cleared: 'Log dibersihkan',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Jalankan diagnostik',
    running: 'Berjalan…',
    pending: 'Menunggu',
    reachable: 'Terjangkau',
    unreachable: 'Tak terjangkau',
    route: 'Rute',
    system: 'Komputer ini',
    bind: 'Pengikatan antarmuka',
    vpn: 'VPN',
    interfaces: 'Antarmuka',
    hintsTitle: 'Temuan',
    bindEnabled: 'Aktif ({{iface}})',
    bindDisabled: 'Nonaktif',
    vpnDetected: 'VPN terdeteksi',
    noVpn: 'Tidak ada VPN terdeteksi',
    noIssues: 'Tidak ada masalah terdeteksi',
  },
  hints: {
    neitherReachable:
      'Antena maupun router tidak dapat dijangkau. Pastikan perangkat Anda tersambung ke jaringan Wi-Fi Starlink.',
    vpnTunnel:
      'Lalu lintas ke antena dirutekan melalui terowongan VPN. Aktifkan pengikatan antarmuka di Pengaturan → Jaringan agar lalu lintas Starlink melewati VPN.',
    dishUnreachable: 'Router dapat dijangkau tetapi antena tidak. Antena mungkin sedang dimulai ulang atau tidak tersedia untuk sementara.',
    routerUnreachable:
      'Antena dapat dijangkau tetapi router tidak. Di macOS, biner pengembangan mungkin memerlukan izin Jaringan Lokal – periksa Pengaturan Sistem → Privasi & Keamanan → Jaringan Lokal.',
    macLocalNetwork:
      'Di macOS, pastikan Quilm memiliki izin Jaringan Lokal di Pengaturan Sistem → Privasi & Keamanan → Jaringan Lokal.',
  },
};
