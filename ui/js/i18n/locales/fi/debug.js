export default {
  tabsLabel: 'Vianetsinnän osiot',
  tabs: {
    telemetry: 'Raaka telemetria',
    log: 'Toimintaloki',
    network: 'Verkko',
  },
  raw: {
    sourceLabel: 'Lähde',
    noData: 'Ei tietoja',
  },
  log: {
    count_one: '{{count}} merkintä',
    count_other: '{{count}} merkintää',
    clear: 'Tyhjennä',
    copied: 'Loki kopioitu leikepöydälle',
    copyFailed: 'Lokin kopiointi epäonnistui',
    cleared: 'Lokit tyhjennetty',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Suorita vianmääritys',
    running: 'Käynnissä…',
    pending: 'Odottaa',
    reachable: 'Tavoitettavissa',
    unreachable: 'Ei tavoitettavissa',
    route: 'Reitti',
    system: 'Tämä tietokone',
    bind: 'Liitännän sidonta',
    vpn: 'VPN',
    interfaces: 'Liitännät',
    hintsTitle: 'Havainnot',
    bindEnabled: 'Käytössä ({{iface}})',
    bindDisabled: 'Pois käytöstä',
    vpnDetected: 'VPN havaittu',
    noVpn: 'VPN:ää ei havaittu',
    noIssues: 'Ongelmia ei havaittu',
  },
  hints: {
    neitherReachable:
      'Antennia eikä reititintä tavoiteta. Tarkista, että laitteesi on yhteydessä Starlinkin Wi-Fi-verkkoon.',
    vpnTunnel:
      'Liikenne antenniin kulkee VPN-tunnelin kautta. Ota liitännän sidonta käyttöön kohdassa Asetukset → Verkko, jotta Starlink-liikenne ohittaa VPN:n.',
    dishUnreachable: 'Reititin tavoitetaan, mutta antennia ei. Se saattaa olla käynnistymässä uudelleen tai tilapäisesti poissa käytöstä.',
    routerUnreachable:
      'Antenni tavoitetaan, mutta reititintä ei. macOS:ssä kehitysversio voi tarvita Paikallisverkko-luvan – tarkista Järjestelmäasetukset → Tietosuoja ja turvallisuus → Paikallisverkko.',
    macLocalNetwork:
      'Varmista macOS:ssä, että Quilmilla on Paikallisverkko-lupa kohdassa Järjestelmäasetukset → Tietosuoja ja turvallisuus → Paikallisverkko.',
  },
};
