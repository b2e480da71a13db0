export default {
  tabsLabel: 'Silumise jaotised',
  tabs: {
    telemetry: 'Töötlemata telemeetria',
    log: 'Tegevuslogi',
    network: 'Võrk',
  },
  raw: {
    sourceLabel: 'Allikas',
    noData: 'Andmed puuduvad',
  },
  log: {
    count_one: '{{count}} kirje',
    count_other: '{{count}} kirjet',
    clear: 'Tühjenda',
    copied: 'Logi kopeeriti lõikelauale',
    copyFailed: 'Logi kopeerimine ebaõnnestus',
    cleared: 'Logid tühjendati',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Käivita diagnostika',
    running: 'Töötab…',
    pending: 'Ootel',
    reachable: 'Kättesaadav',
    unreachable: 'Kättesaamatu',
    route: 'Marsruut',
    system: 'See arvuti',
    bind: 'Liidese sidumine',
    vpn: 'VPN',
    interfaces: 'Liidesed',
    hintsTitle: 'Tähelepanekud',
    bindEnabled: 'Sees ({{iface}})',
    bindDisabled: 'Väljas',
    vpnDetected: 'VPN tuvastati',
    noVpn: 'VPN-i ei tuvastatud',
    noIssues: 'Probleeme ei tuvastatud',
  },
  hints: {
    neitherReachable:
      'Ei antenn ega ruuter pole kättesaadavad. Kontrollige, kas teie seade on ühendatud Starlinki Wi-Fi-võrguga.',
    vpnTunnel:
      'Liiklus antennini läbib VPN-tunneli. Lülitage sisse liidese sidumine jaotises Seaded → Võrk, et Starlinki liiklus VPN-ist mööda suunata.',
    dishUnreachable: 'Ruuter on kättesaadav, kuid antenn mitte. See võib taaskäivituda või olla ajutiselt kättesaamatu.',
    routerUnreachable:
      'Antenn on kättesaadav, kuid ruuter mitte. macOS-is võib arendusversioon vajada kohaliku võrgu luba — kontrollige Süsteemiseaded → Privaatsus ja turvalisus → Kohalik võrk.',
    macLocalNetwork:
      'macOS-is veenduge, et Quilmil oleks kohaliku võrgu luba: Süsteemiseaded → Privaatsus ja turvalisus → Kohalik võrk.',
  },
};
