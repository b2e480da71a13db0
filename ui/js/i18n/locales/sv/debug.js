export default {
  tabsLabel: 'Felsökningsavsnitt',
  tabs: {
    telemetry: 'Rå telemetri',
    log: 'Aktivitetslogg',
    network: 'Nätverk',
  },
  raw: {
    sourceLabel: 'Källa',
    noData: 'Inga data',
  },
  log: {
    count_one: '{{count}} post',
    count_other: '{{count}} poster',
    clear: 'Rensa',
    copied: 'Loggen har kopierats till urklipp',
    copyFailed: 'Kunde inte kopiera loggen',
    cleared: 'Loggarna har rensats',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Kör diagnostik',
    running: 'Körs…',
    pending: 'Väntar',
    reachable: 'Nåbar',
    unreachable: 'Onåbar',
    route: 'Väg',
    system: 'Den här datorn',
    bind: 'Gränssnittsbindning',
    vpn: 'VPN',
    interfaces: 'Gränssnitt',
    hintsTitle: 'Iakttagelser',
    bindEnabled: 'Aktiverad ({{iface}})',
    bindDisabled: 'Inaktiverad',
    vpnDetected: 'VPN upptäckt',
    noVpn: 'Inget VPN upptäckt',
    noIssues: 'Inga problem upptäckta',
  },
  hints: {
    neitherReachable:
      'Varken parabolen eller routern kan nås. Kontrollera att enheten är ansluten till Starlinks Wi-Fi-nätverk.',
    vpnTunnel:
      'Trafiken till parabolen går genom en VPN-tunnel. Aktivera gränssnittsbindning i Inställningar → Nätverk för att låta Starlink-trafiken gå förbi VPN:et.',
    dishUnreachable: 'Routern kan nås men inte parabolen. Den kanske startar om eller är tillfälligt otillgänglig.',
    routerUnreachable:
      'Parabolen kan nås men inte routern. På macOS kan utvecklingsversionen behöva behörighet för lokalt nätverk – kontrollera Systeminställningar → Integritet och säkerhet → Lokalt nätverk.',
    macLocalNetwork:
      'På macOS, se till att Quilm har behörighet för lokalt nätverk i Systeminställningar → Integritet och säkerhet → Lokalt nätverk.',
  },
};
