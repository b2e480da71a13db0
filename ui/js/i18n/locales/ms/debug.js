export default {
  tabsLabel: 'Bahagian nyahpepijat',
  tabs: {
    telemetry: 'Telemetri mentah',
    log: 'Log aktiviti',
    network: 'Rangkaian',
  },
  raw: {
    sourceLabel: 'Sumber',
    noData: 'Tiada data',
  },
  log: {
    count_other: '{{count}} entri',
    clear: 'Kosongkan',
    copied: 'Log disalin ke papan keratan',
    copyFailed: 'Gagal menyalin log',
    cleared: 'Log dikosongkan',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Jalankan diagnostik',
    running: 'Sedang berjalan…',
    pending: 'Belum selesai',
    reachable: 'Boleh dicapai',
    unreachable: 'Tidak dapat dicapai',
    route: 'Laluan',
    system: 'Komputer ini',
    bind: 'Pengikatan antara muka',
    vpn: 'VPN',
    interfaces: 'Antara muka',
    hintsTitle: 'Penemuan',
    bindEnabled: 'Didayakan ({{iface}})',
    bindDisabled: 'Dilumpuhkan',
    vpnDetected: 'VPN dikesan',
    noVpn: 'Tiada VPN dikesan',
    noIssues: 'Tiada isu dikesan',
  },
  hints: {
    neitherReachable:
      'Piring dan penghala kedua-duanya tidak dapat dicapai. Pastikan peranti anda disambungkan ke rangkaian Wi-Fi Starlink.',
    vpnTunnel:
      'Trafik ke piring dihalakan melalui terowong VPN. Dayakan pengikatan antara muka dalam Tetapan → Rangkaian untuk memintas VPN bagi trafik Starlink.',
    dishUnreachable: 'Penghala boleh dicapai tetapi piring tidak. Ia mungkin sedang but semula atau tidak tersedia buat sementara.',
    routerUnreachable:
      'Piring boleh dicapai tetapi penghala tidak. Pada macOS, binari pembangunan mungkin memerlukan kebenaran Rangkaian Setempat — semak System Settings → Privacy & Security → Local Network.',
    macLocalNetwork:
      'Pada macOS, pastikan Quilm mempunyai kebenaran Rangkaian Setempat dalam System Settings → Privacy & Security → Local Network.',
  },
};
