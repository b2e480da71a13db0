export default {
  tabsLabel: 'Feilsøkingsdeler',
  tabs: {
    telemetry: 'Rå telemetri',
    log: 'Aktivitetslogg',
    network: 'Nettverk',
  },
  raw: {
    sourceLabel: 'Kilde',
    noData: 'Ingen data',
  },
  log: {
    count_one: '{{count}} oppføring',
    count_other: '{{count}} oppføringer',
    clear: 'Tøm',
    copied: 'Loggen er kopiert til utklippstavlen',
    copyFailed: 'Kunne ikke kopiere loggen',
    cleared: 'Loggene er tømt',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Kjør diagnostikk',
    running: 'Kjører…',
    pending: 'Venter',
    reachable: 'Kan nås',
    unreachable: 'Kan ikke nås',
    route: 'Rute',
    system: 'Denne datamaskinen',
    bind: 'Grensesnittbinding',
    vpn: 'VPN',
    interfaces: 'Grensesnitt',
    hintsTitle: 'Funn',
    bindEnabled: 'På ({{iface}})',
    bindDisabled: 'Av',
    vpnDetected: 'VPN oppdaget',
    noVpn: 'Ingen VPN oppdaget',
    noIssues: 'Ingen problemer oppdaget',
  },
  hints: {
    neitherReachable:
      'Verken antennen eller ruteren kan nås. Kontroller at enheten er koblet til Starlink-Wi-Fi-nettverket.',
    vpnTunnel:
      'Trafikken til antennen går gjennom en VPN-tunnel. Slå på grensesnittbinding under Innstillinger → Nettverk for å gå utenom VPN-en for Starlink-trafikk.',
    dishUnreachable: 'Ruteren kan nås, men ikke antennen. Den starter kanskje på nytt eller er midlertidig utilgjengelig.',
    routerUnreachable:
      'Antennen kan nås, men ikke ruteren. På macOS kan utviklerversjonen trenge tillatelsen Lokalt nettverk – sjekk Systeminnstillinger → Personvern og sikkerhet → Lokalt nettverk.',
    macLocalNetwork:
      'På macOS må Quilm ha tillatelsen Lokalt nettverk under Systeminnstillinger → Personvern og sikkerhet → Lokalt nettverk.',
  },
};
