export default {
  tabsLabel: 'Secțiuni de depanare',
  tabs: {
    telemetry: 'Telemetrie brută',
    log: 'Jurnal de activitate',
    network: 'Rețea',
  },
  raw: {
    sourceLabel: 'Sursă',
    noData: 'Fără date',
  },
  log: {
    count_one: '{{count}} intrare',
    count_few: '{{count}} intrări',
    count_other: '{{count}} de intrări',
    clear: 'Golește',
    copied: 'Jurnal copiat în clipboard',
    copyFailed: 'Jurnalul nu a putut fi copiat',
    cleared: 'Jurnale golite',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Rulează diagnosticarea',
    running: 'Se rulează…',
    pending: 'În așteptare',
    reachable: 'Accesibil',
    unreachable: 'Inaccesibil',
    route: 'Rută',
    system: 'Acest computer',
    bind: 'Legare la interfață',
    vpn: 'VPN',
    interfaces: 'Interfețe',
    hintsTitle: 'Constatări',
    bindEnabled: 'Activată ({{iface}})',
    bindDisabled: 'Dezactivată',
    vpnDetected: 'VPN detectat',
    noVpn: 'Niciun VPN detectat',
    noIssues: 'Nu s-au detectat probleme',
  },
  hints: {
    neitherReachable:
      'Nici antena, nici routerul nu sunt accesibile. Verificați dacă dispozitivul este conectat la rețeaua Wi-Fi Starlink.',
    vpnTunnel:
      'Traficul către antenă trece printr-un tunel VPN. Activați legarea la interfață în Setări → Rețea pentru a ocoli VPN-ul pentru traficul Starlink.',
    dishUnreachable: 'Routerul este accesibil, dar antena nu. Este posibil să repornească sau să fie temporar indisponibilă.',
    routerUnreachable:
      'Antena este accesibilă, dar routerul nu. Pe macOS, binarul de dezvoltare poate necesita permisiunea Rețea locală — verificați Configurări sistem → Confidențialitate și securitate → Rețea locală.',
    macLocalNetwork:
      'Pe macOS, asigurați-vă că Quilm are permisiunea Rețea locală în Configurări sistem → Confidențialitate și securitate → Rețea locală.',
  },
};
