export default {
  tabsLabel: 'Seksionet e diagnostikimit',
  tabs: {
    telemetry: 'Telemetria e papërpunuar',
    log: 'Regjistri i aktivitetit',
    network: 'Rrjeti',
  },
  raw: {
    sourceLabel: 'Burimi',
    noData: 'Pa të dhëna',
  },
  log: {
    count_one: '{{count}} hyrje',
    count_other: '{{count}} hyrje',
    clear: 'Pastro',
    copied: 'Regjistri u kopjua në kujtesën e fragmenteve',
    copyFailed: 'Regjistri nuk mund të kopjohej',
    cleared: 'Regjistrat u pastruan',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Nis diagnostikimin',
    running: 'Po kryhet…',
    pending: 'Në pritje',
    reachable: 'I arritshëm',
    unreachable: 'I paarritshëm',
    route: 'Rruga',
    system: 'Ky kompjuter',
    bind: 'Lidhja me ndërfaqen',
    vpn: 'VPN',
    interfaces: 'Ndërfaqet',
    hintsTitle: 'Gjetjet',
    bindEnabled: 'Aktive ({{iface}})',
    bindDisabled: 'Joaktive',
    vpnDetected: 'U zbulua VPN',
    noVpn: 'Nuk u zbulua VPN',
    noIssues: 'Nuk u zbuluan probleme',
  },
  hints: {
    neitherReachable:
      'As antena, as ruteri nuk arrihen. Kontrolloni që pajisja të jetë e lidhur me rrjetin Wi-Fi të Starlink.',
    vpnTunnel:
      'Trafiku drejt antenës kalon përmes një tuneli VPN. Aktivizoni lidhjen me ndërfaqen te Cilësimet → Rrjeti për ta anashkaluar VPN-në për trafikun Starlink.',
    dishUnreachable: 'Ruteri arrihet, por antena jo. Mund të jetë duke u rinisur ose përkohësisht e padisponueshme.',
    routerUnreachable:
      'Antena arrihet, por ruteri jo. Në macOS, versioni i zhvillimit mund të ketë nevojë për lejen Rrjeti lokal — kontrolloni Cilësimet e sistemit → Privatësia dhe siguria → Rrjeti lokal.',
    macLocalNetwork:
      'Në macOS, sigurohuni që Quilm të ketë lejen Rrjeti lokal te Cilësimet e sistemit → Privatësia dhe siguria → Rrjeti lokal.',
  },
};
