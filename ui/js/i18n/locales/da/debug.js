export default {
  tabsLabel: 'Fejlfindingsafsnit',
  tabs: {
    telemetry: 'Rå telemetri',
    log: 'Aktivitetslog',
    network: 'Netværk',
  },
  raw: {
    sourceLabel: 'Kilde',
    noData: 'Ingen data',
  },
  log: {
    count_one: '{{count}} post',
    count_other: '{{count}} poster',
    clear: 'Ryd',
    copied: 'Log kopieret til udklipsholderen',
    copyFailed: 'Kunne ikke kopiere loggen',
    cleared: 'Log ryddet',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Kør diagnostik',
    running: 'Kører…',
    pending: 'Afventer',
    reachable: 'Kan nås',
    unreachable: 'Kan ikke nås',
    route: 'Rute',
    system: 'Denne computer',
    bind: 'Grænsefladebinding',
    vpn: 'VPN',
    interfaces: 'Grænseflader',
    hintsTitle: 'Resultater',
    bindEnabled: 'Aktiveret ({{iface}})',
    bindDisabled: 'Deaktiveret',
    vpnDetected: 'VPN registreret',
    noVpn: 'Ingen VPN registreret',
    noIssues: 'Ingen problemer fundet',
  },
  hints: {
    neitherReachable:
      'Hverken parabolen eller routeren kan nås. Tjek, at din enhed er forbundet til Starlink-Wi-Fi-netværket.',
    vpnTunnel:
      'Trafik til parabolen sendes gennem en VPN-tunnel. Aktivér grænsefladebinding under Indstillinger → Netværk for at gå uden om VPN for Starlink-trafik.',
    dishUnreachable: 'Routeren kan nås, men parabolen kan ikke. Den genstarter måske eller er midlertidigt utilgængelig.',
    routerUnreachable:
      'Parabolen kan nås, men routeren kan ikke. På macOS kan udviklingsversionen kræve tilladelse til Lokalt netværk — tjek Systemindstillinger → Anonymitet og sikkerhed → Lokalt netværk.',
    macLocalNetwork:
      'På macOS skal Quilm have tilladelse til Lokalt netværk under Systemindstillinger → Anonymitet og sikkerhed → Lokalt netværk.',
  },
};
