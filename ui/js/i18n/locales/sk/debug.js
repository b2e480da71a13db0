export default {
  tabsLabel: 'Sekcie ladenia',
  tabs: {
    telemetry: 'Nespracovaná telemetria',
    log: 'Denník aktivít',
    network: 'Sieť',
  },
  raw: {
    sourceLabel: 'Zdroj',
    noData: 'Žiadne údaje',
  },
  log: {
    count_one: '{{count}} záznam',
    count_few: '{{count}} záznamy',
    count_many: '{{count}} záznamu',
    count_other: '{{count}} záznamov',
    clear: 'Vymazať',
    copied: 'Denník bol skopírovaný do schránky',
    copyFailed: 'Denník sa nepodarilo skopírovať',
    cleared: 'Denníky boli vymazané',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Spustiť diagnostiku',
    running: 'Prebieha…',
    pending: 'Čaká sa',
    reachable: 'Dostupné',
    unreachable: 'Nedostupné',
    route: 'Trasa',
    system: 'Tento počítač',
    bind: 'Naviazanie na rozhranie',
    vpn: 'VPN',
    interfaces: 'Rozhrania',
    hintsTitle: 'Zistenia',
    bindEnabled: 'Zapnuté ({{iface}})',
    bindDisabled: 'Vypnuté',
    vpnDetected: 'Zistená VPN',
    noVpn: 'VPN sa nezistila',
    noIssues: 'Nezistili sa žiadne problémy',
  },
  hints: {
    neitherReachable:
      'Nie je dostupná anténa ani router. Skontrolujte, či je zariadenie pripojené k sieti Wi-Fi Starlink.',
    vpnTunnel:
      'Prevádzka k anténe smeruje cez tunel VPN. Zapnite naviazanie na rozhranie v Nastavenia → Sieť, aby prevádzka Starlink obchádzala VPN.',
    dishUnreachable: 'Router je dostupný, anténa nie. Možno sa reštartuje alebo je dočasne nedostupná.',
    routerUnreachable:
      'Anténa je dostupná, router nie. V systéme macOS môže vývojová verzia potrebovať povolenie Lokálna sieť – skontrolujte Systémové nastavenia → Súkromie a bezpečnosť → Lokálna sieť.',
    macLocalNetwork:
      'V systéme macOS sa uistite, že Quilm má povolenie Lokálna sieť v Systémové nastavenia → Súkromie a bezpečnosť → Lokálna sieť.',
  },
};
