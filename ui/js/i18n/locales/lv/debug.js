export default {
  tabsLabel: 'Atkļūdošanas sadaļas',
  tabs: {
    telemetry: 'Neapstrādāta telemetrija',
    log: 'Darbību žurnāls',
    network: 'Tīkls',
  },
  raw: {
    sourceLabel: 'Avots',
    noData: 'Nav datu',
  },
  log: {
    count_zero: '{{count}} ierakstu',
    count_one: '{{count}} ieraksts',
    count_other: '{{count}} ieraksti',
    clear: 'Notīrīt',
    copied: 'Žurnāls nokopēts starpliktuvē',
    copyFailed: 'Neizdevās nokopēt žurnālu',
    cleared: 'Žurnāli notīrīti',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Palaist diagnostiku',
    running: 'Notiek…',
    pending: 'Gaida',
    reachable: 'Sasniedzams',
    unreachable: 'Nesasniedzams',
    route: 'Maršruts',
    system: 'Šis dators',
    bind: 'Saskarnes piesaiste',
    vpn: 'VPN',
    interfaces: 'Saskarnes',
    hintsTitle: 'Konstatējumi',
    bindEnabled: 'Ieslēgta ({{iface}})',
    bindDisabled: 'Izslēgta',
    vpnDetected: 'Konstatēts VPN',
    noVpn: 'VPN nav konstatēts',
    noIssues: 'Problēmas nav konstatētas',
  },
  hints: {
    neitherReachable:
      'Nav sasniedzama ne antena, ne maršrutētājs. Pārbaudiet, vai ierīce ir savienota ar Starlink Wi-Fi tīklu.',
    vpnTunnel:
      'Datplūsma uz antenu tiek maršrutēta caur VPN tuneli. Ieslēdziet saskarnes piesaisti sadaļā Iestatījumi → Tīkls, lai Starlink datplūsma apietu VPN.',
    dishUnreachable: 'Maršrutētājs ir sasniedzams, bet antena nav. Iespējams, tā restartējas vai īslaicīgi nav pieejama.',
    routerUnreachable:
      'Antena ir sasniedzama, bet maršrutētājs nav. macOS sistēmā izstrādes versijai var būt nepieciešama lokālā tīkla atļauja – pārbaudiet Sistēmas iestatījumi → Konfidencialitāte un drošība → Lokālais tīkls.',
    macLocalNetwork:
      'macOS sistēmā pārliecinieties, ka Quilm ir lokālā tīkla atļauja sadaļā Sistēmas iestatījumi → Konfidencialitāte un drošība → Lokālais tīkls.',
  },
};
