export default {
  tabsLabel: 'Odjeljci za otklanjanje pogrešaka',
  tabs: {
    telemetry: 'Neobrađena telemetrija',
    log: 'Zapisnik aktivnosti',
    network: 'Mreža',
  },
  raw: {
    sourceLabel: 'Izvor',
    noData: 'Nema podataka',
  },
  log: {
    count_one: '{{count}} unos',
    count_few: '{{count}} unosa',
    count_other: '{{count}} unosa',
    clear: 'Očisti',
    copied: 'Zapisnik je kopiran u međuspremnik',
    copyFailed: 'Kopiranje zapisnika nije uspjelo',
    cleared: 'Zapisnici su očišćeni',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Pokreni dijagnostiku',
    running: 'Izvodi se…',
    pending: 'Na čekanju',
    reachable: 'Dostupno',
    unreachable: 'Nedostupno',
    route: 'Put',
    system: 'Ovo računalo',
    bind: 'Vezivanje uz sučelje',
    vpn: 'VPN',
    interfaces: 'Sučelja',
    hintsTitle: 'Nalazi',
    bindEnabled: 'Uključeno ({{iface}})',
    bindDisabled: 'Isključeno',
    vpnDetected: 'Otkriven VPN',
    noVpn: 'Nije otkriven VPN',
    noIssues: 'Nisu otkriveni problemi',
  },
  hints: {
    neitherReachable:
      'Ni antena ni usmjerivač nisu dostupni. Provjerite je li uređaj povezan sa Starlink Wi-Fi mrežom.',
    vpnTunnel:
      'Promet prema anteni ide kroz VPN tunel. Uključite vezivanje uz sučelje u Postavke → Mreža kako bi Starlink promet zaobišao VPN.',
    dishUnreachable: 'Usmjerivač je dostupan, ali antena nije. Možda se ponovno pokreće ili je privremeno nedostupna.',
    routerUnreachable:
      'Antena je dostupna, ali usmjerivač nije. Na macOS-u razvojna verzija možda treba dopuštenje Lokalna mreža – provjerite Postavke sustava → Privatnost i sigurnost → Lokalna mreža.',
    macLocalNetwork:
      'Na macOS-u provjerite ima li Quilm dopuštenje Lokalna mreža u Postavke sustava → Privatnost i sigurnost → Lokalna mreža.',
  },
};
