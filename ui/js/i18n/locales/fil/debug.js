export default {
  tabsLabel: 'Mga seksyon ng debug',
  tabs: {
    telemetry: 'Raw na telemetry',
    log: 'Activity log',
    network: 'Network',
  },
  raw: {
    sourceLabel: 'Pinagmulan',
    noData: 'Walang data',
  },
  log: {
    count_one: '{{count}} entry',
    count_other: '{{count}} entry',
    clear: 'I-clear',
    copied: 'Nakopya ang log sa clipboard',
    copyFailed: 'Hindi makopya ang log',
    cleared: 'Na-clear ang mga log',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Patakbuhin ang diagnostics',
    running: 'Tumatakbo…',
    pending: 'Nakabinbin',
    reachable: 'Naaabot',
    unreachable: 'Hindi maabot',
    route: 'Ruta',
    system: 'Computer na ito',
    bind: 'Interface binding',
    vpn: 'VPN',
    interfaces: 'Mga interface',
    hintsTitle: 'Mga natuklasan',
    bindEnabled: 'Naka-on ({{iface}})',
    bindDisabled: 'Naka-off',
    vpnDetected: 'May nakitang VPN',
    noVpn: 'Walang nakitang VPN',
    noIssues: 'Walang nakitang problema',
  },
  hints: {
    neitherReachable:
      'Hindi maabot ang dish o ang router. Tiyaking nakakonekta ang iyong device sa Starlink Wi-Fi network.',
    vpnTunnel:
      'Dumadaan sa VPN tunnel ang trapiko papunta sa dish. I-on ang interface binding sa Mga setting → Network para hindi dumaan sa VPN ang trapiko ng Starlink.',
    dishUnreachable: 'Naaabot ang router pero hindi ang dish. Maaaring nagre-reboot ito o pansamantalang hindi available.',
    routerUnreachable:
      'Naaabot ang dish pero hindi ang router. Sa macOS, maaaring kailanganin ng dev binary ang pahintulot sa Local Network — tingnan ang System Settings → Privacy & Security → Local Network.',
    macLocalNetwork:
      'Sa macOS, tiyaking may pahintulot ang Quilm sa Local Network sa System Settings → Privacy & Security → Local Network.',
  },
};
