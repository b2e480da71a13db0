export default {
  tabsLabel: 'Odeljci za otklanjanje grešaka',
  tabs: {
    telemetry: 'Neobrađena telemetrija',
    log: 'Dnevnik aktivnosti',
    network: 'Mreža',
  },
  raw: {
    sourceLabel: 'Izvor',
    noData: 'Nema podataka',
  },
  log: {
    count_one: '{{count}} zapis',
    count_few: '{{count}} zapisa',
    count_other: '{{count}} zapisa',
    clear: 'Obriši',
    copied: 'Dnevnik je kopiran u privremenu memoriju',
    copyFailed: 'Kopiranje dnevnika nije uspelo',
    cleared: 'Dnevnik je obrisan',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Pokreni dijagnostiku',
    running: 'Pokrenuto…',
    pending: 'Na čekanju',
    reachable: 'Dostupno',
    unreachable: 'Nedostupno',
    route: 'Ruta',
    system: 'Ovaj računar',
    bind: 'Vezivanje za interfejs',
    vpn: 'VPN',
    interfaces: 'Interfejsi',
    hintsTitle: 'Nalazi',
    bindEnabled: 'Uključeno ({{iface}})',
    bindDisabled: 'Isključeno',
    vpnDetected: 'Otkriven je VPN',
    noVpn: 'VPN nije otkriven',
    noIssues: 'Nisu otkriveni problemi',
  },
  hints: {
    neitherReachable:
      'Ni antena ni ruter nisu dostupni. Proverite da li je uređaj povezan na Starlink Wi-Fi mrežu.',
    vpnTunnel:
      'Saobraćaj do antene ide kroz VPN tunel. Uključite vezivanje za interfejs u Podešavanja → Mreža da bi Starlink saobraćaj zaobišao VPN.',
    dishUnreachable: 'Ruter je dostupan, ali antena nije. Možda se ponovo pokreće ili je privremeno nedostupna.',
    routerUnreachable:
      'Antena je dostupna, ali ruter nije. Na macOS-u razvojnoj verziji možda treba dozvola Lokalna mreža — proverite Sistemska podešavanja → Privatnost i bezbednost → Lokalna mreža.',
    macLocalNetwork:
      'Na macOS-u proverite da li Quilm ima dozvolu Lokalna mreža u Sistemska podešavanja → Privatnost i bezbednost → Lokalna mreža.',
  },
};
