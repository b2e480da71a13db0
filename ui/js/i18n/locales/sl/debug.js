export default {
  tabsLabel: 'Razdelki razhroščevanja',
  tabs: {
    telemetry: 'Neobdelana telemetrija',
    log: 'Dnevnik dejavnosti',
    network: 'Omrežje',
  },
  raw: {
    sourceLabel: 'Vir',
    noData: 'Ni podatkov',
  },
  log: {
    count_one: '{{count}} vnos',
    count_two: '{{count}} vnosa',
    count_few: '{{count}} vnosi',
    count_other: '{{count}} vnosov',
    clear: 'Počisti',
    copied: 'Dnevnik kopiran v odložišče',
    copyFailed: 'Dnevnika ni bilo mogoče kopirati',
    cleared: 'Dnevniki počiščeni',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Zaženi diagnostiko',
    running: 'Izvajanje …',
    pending: 'V čakanju',
    reachable: 'Dosegljivo',
    unreachable: 'Nedosegljivo',
    route: 'Pot',
    system: 'Ta računalnik',
    bind: 'Vezava na vmesnik',
    vpn: 'VPN',
    interfaces: 'Vmesniki',
    hintsTitle: 'Ugotovitve',
    bindEnabled: 'Vklopljeno ({{iface}})',
    bindDisabled: 'Izklopljeno',
    vpnDetected: 'Zaznan VPN',
    noVpn: 'VPN ni zaznan',
    noIssues: 'Ni zaznanih težav',
  },
  hints: {
    neitherReachable:
      'Niti antena niti usmerjevalnik nista dosegljiva. Preverite, ali je naprava povezana z omrežjem Wi-Fi Starlink.',
    vpnTunnel:
      'Promet do antene poteka skozi tunel VPN. V Nastavitve → Omrežje vklopite vezavo na vmesnik, da promet Starlink obide VPN.',
    dishUnreachable: 'Usmerjevalnik je dosegljiv, antena pa ne. Morda se znova zaganja ali je začasno nedosegljiva.',
    routerUnreachable:
      'Antena je dosegljiva, usmerjevalnik pa ne. V macOS razvojna različica morda potrebuje dovoljenje za lokalno omrežje — preverite Sistemske nastavitve → Zasebnost in varnost → Lokalno omrežje.',
    macLocalNetwork:
      'V macOS zagotovite, da ima Quilm dovoljenje za lokalno omrežje v Sistemske nastavitve → Zasebnost in varnost → Lokalno omrežje.',
  },
};
