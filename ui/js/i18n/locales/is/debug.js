export default {
  tabsLabel: 'Hlutar villuleitar',
  tabs: {
    telemetry: 'Hrá mæligögn',
    log: 'Virkniskrá',
    network: 'Net',
  },
  raw: {
    sourceLabel: 'Uppruni',
    noData: 'Engin gögn',
  },
  log: {
    count_one: '{{count}} færsla',
    count_other: '{{count}} færslur',
    clear: 'Hreinsa',
    copied: 'Skrá afrituð á klippispjald',
    copyFailed: 'Ekki tókst að afrita skrána',
    cleared: 'Skrár hreinsaðar',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Keyra greiningu',
    running: 'Keyrir…',
    pending: 'Í bið',
    reachable: 'Næst í',
    unreachable: 'Næst ekki í',
    route: 'Leið',
    system: 'Þessi tölva',
    bind: 'Binding viðmóts',
    vpn: 'VPN',
    interfaces: 'Viðmót',
    hintsTitle: 'Niðurstöður',
    bindEnabled: 'Virk ({{iface}})',
    bindDisabled: 'Óvirk',
    vpnDetected: 'VPN greint',
    noVpn: 'Ekkert VPN greint',
    noIssues: 'Engin vandamál greind',
  },
  hints: {
    neitherReachable:
      'Hvorki næst í loftnetið né beininn. Gakktu úr skugga um að tækið sé tengt Starlink Wi-Fi netinu.',
    vpnTunnel:
      'Umferð til loftnetsins fer um VPN-göng. Virkjaðu bindingu viðmóts í Stillingar → Net til að sneiða hjá VPN fyrir Starlink-umferð.',
    dishUnreachable: 'Það næst í beininn en ekki loftnetið. Það gæti verið að endurræsa eða tímabundið ótiltækt.',
    routerUnreachable:
      'Það næst í loftnetið en ekki beininn. Á macOS gæti þróunarútgáfan þurft heimild fyrir staðarnet — athugaðu Kerfisstillingar → Persónuvernd og öryggi → Staðarnet.',
    macLocalNetwork:
      'Á macOS skaltu ganga úr skugga um að Quilm hafi heimild fyrir staðarnet í Kerfisstillingar → Persónuvernd og öryggi → Staðarnet.',
  },
};
