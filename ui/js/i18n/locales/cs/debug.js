export default {
  tabsLabel: 'Části ladění',
  tabs: {
    telemetry: 'Surová telemetrie',
    log: 'Protokol aktivity',
    network: 'Síť',
  },
  raw: {
    sourceLabel: 'Zdroj',
    noData: 'Žádná data',
  },
  log: {
    count_one: '{{count}} záznam',
    count_few: '{{count}} záznamy',
    count_many: '{{count}} záznamu',
    count_other: '{{count}} záznamů',
    clear: 'Vymazat',
    copied: 'Protokol zkopírován do schránky',
    copyFailed: 'Protokol se nepodařilo zkopírovat',
    cleared: 'Protokoly vymazány',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Spustit diagnostiku',
    running: 'Probíhá…',
    pending: 'Čeká',
    reachable: 'Dostupné',
    unreachable: 'Nedostupné',
    route: 'Trasa',
    system: 'Tento počítač',
    bind: 'Vazba na rozhraní',
    vpn: 'VPN',
    interfaces: 'Rozhraní',
    hintsTitle: 'Zjištění',
    bindEnabled: 'Zapnuto ({{iface}})',
    bindDisabled: 'Vypnuto',
    vpnDetected: 'Zjištěna VPN',
    noVpn: 'VPN nezjištěna',
    noIssues: 'Nezjištěny žádné problémy',
  },
  hints: {
    neitherReachable:
      'Anténa ani router nejsou dostupné. Zkontrolujte, že je zařízení připojeno k síti Wi-Fi Starlink.',
    vpnTunnel:
      'Provoz k anténě je směrován tunelem VPN. Zapněte vazbu na rozhraní v Nastavení → Síť, aby provoz Starlink obcházel VPN.',
    dishUnreachable: 'Router je dostupný, anténa však ne. Může se restartovat nebo být dočasně nedostupná.',
    routerUnreachable:
      'Anténa je dostupná, router však ne. V systému macOS může vývojová verze potřebovat oprávnění Místní síť — zkontrolujte Nastavení systému → Soukromí a zabezpečení → Místní síť.',
    macLocalNetwork:
      'V systému macOS zajistěte, aby měl Quilm oprávnění Místní síť v Nastavení systému → Soukromí a zabezpečení → Místní síť.',
  },
};
