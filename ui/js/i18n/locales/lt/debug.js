export default {
  tabsLabel: 'Derinimo skyriai',
  tabs: {
    telemetry: 'Neapdorota telemetrija',
    log: 'Veiklos žurnalas',
    network: 'Tinklas',
  },
  raw: {
    sourceLabel: 'Šaltinis',
    noData: 'Duomenų nėra',
  },
  log: {
    count_one: '{{count}} įrašas',
    count_few: '{{count}} įrašai',
    count_many: '{{count}} įrašo',
    count_other: '{{count}} įrašų',
    clear: 'Išvalyti',
    copied: 'Žurnalas nukopijuotas į iškarpinę',
    copyFailed: 'Nepavyko nukopijuoti žurnalo',
    cleared: 'Žurnalai išvalyti',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Vykdyti diagnostiką',
    running: 'Vykdoma…',
    pending: 'Laukiama',
    reachable: 'Pasiekiamas',
    unreachable: 'Nepasiekiamas',
    route: 'Maršrutas',
    system: 'Šis kompiuteris',
    bind: 'Susiejimas su sąsaja',
    vpn: 'VPN',
    interfaces: 'Sąsajos',
    hintsTitle: 'Išvados',
    bindEnabled: 'Įjungta ({{iface}})',
    bindDisabled: 'Išjungta',
    vpnDetected: 'Aptiktas VPN',
    noVpn: 'VPN neaptiktas',
    noIssues: 'Problemų neaptikta',
  },
  hints: {
    neitherReachable:
      'Nepasiekiama nei antena, nei maršrutizatorius. Patikrinkite, ar įrenginys prijungtas prie Starlink Wi-Fi tinklo.',
    vpnTunnel:
      'Srautas į anteną eina per VPN tunelį. Įjunkite susiejimą su sąsaja skiltyje Nustatymai → Tinklas, kad Starlink srautas apeitų VPN.',
    dishUnreachable: 'Maršrutizatorius pasiekiamas, o antena — ne. Ji gali būti paleidžiama iš naujo arba laikinai nepasiekiama.',
    routerUnreachable:
      'Antena pasiekiama, o maršrutizatorius — ne. „macOS“ sistemoje kūrimo versijai gali reikėti vietinio tinklo leidimo — patikrinkite Sistemos nustatymai → Privatumas ir sauga → Vietinis tinklas.',
    macLocalNetwork:
      '„macOS“ sistemoje įsitikinkite, kad Quilm turi vietinio tinklo leidimą skiltyje Sistemos nustatymai → Privatumas ir sauga → Vietinis tinklas.',
  },
};
