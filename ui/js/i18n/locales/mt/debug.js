export default {
  tabsLabel: 'Taqsimiet tad-debug',
  tabs: {
    telemetry: 'Telemetrija mhux ipproċessata',
    log: 'Reġistru tal-attività',
    network: 'Netwerk',
  },
  raw: {
    sourceLabel: 'Sors',
    noData: 'L-ebda data',
  },
  log: {
    count_one: '{{count}} entrata',
    count_two: '{{count}} entrati',
    count_few: '{{count}} entrati',
    count_many: '{{count}}-il entrata',
    count_other: '{{count}} entrata',
    clear: 'Naddaf',
    copied: 'Ir-reġistru ġie kkupjat fil-clipboard',
    copyFailed: 'Ir-reġistru ma setax jiġi kkupjat',
    cleared: 'Ir-reġistri tnaddfu',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Ħaddem id-dijanjostika',
    running: 'Qed taħdem…',
    pending: 'Pendenti',
    reachable: 'Aċċessibbli',
    unreachable: 'Mhux aċċessibbli',
    route: 'Rotta',
    system: 'Dan il-kompjuter',
    bind: 'Rbit mal-interface',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Sejbiet',
    bindEnabled: 'Attivat ({{iface}})',
    bindDisabled: 'Diżattivat',
    vpnDetected: 'Instab VPN',
    noVpn: 'Ma nstab l-ebda VPN',
    noIssues: 'Ma nstabet l-ebda problema',
  },
  hints: {
    neitherReachable:
      'La l-antenna u lanqas ir-router mhuma aċċessibbli. Iċċekkja li l-apparat tiegħek huwa konness man-netwerk Wi-Fi ta’ Starlink.',
    vpnTunnel:
      'It-traffiku lejn l-antenna qed jgħaddi minn mina VPN. Attiva r-rbit mal-interface fl-Issettjar → Netwerk biex it-traffiku ta’ Starlink jevita l-VPN.',
    dishUnreachable: 'Ir-router huwa aċċessibbli iżda l-antenna le. Tista’ tkun qed terġa’ tibda jew temporanjament mhux disponibbli.',
    routerUnreachable:
      'L-antenna hija aċċessibbli iżda r-router le. Fuq macOS, il-binarju tal-iżvilupp jista’ jkollu bżonn il-permess Local Network — iċċekkja System Settings → Privacy & Security → Local Network.',
    macLocalNetwork:
      'Fuq macOS, kun żgur li Quilm għandu l-permess Local Network f’System Settings → Privacy & Security → Local Network.',
  },
};
