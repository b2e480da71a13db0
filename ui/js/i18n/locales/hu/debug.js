export default {
  tabsLabel: 'Hibakeresési részek',
  tabs: {
    telemetry: 'Nyers telemetria',
    log: 'Tevékenységnapló',
    network: 'Hálózat',
  },
  raw: {
    sourceLabel: 'Forrás',
    noData: 'Nincs adat',
  },
  log: {
    count_one: '{{count}} bejegyzés',
    count_other: '{{count}} bejegyzés',
    clear: 'Törlés',
    copied: 'Napló a vágólapra másolva',
    copyFailed: 'A naplót nem sikerült másolni',
    cleared: 'Naplók törölve',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Diagnosztika futtatása',
    running: 'Fut…',
    pending: 'Függőben',
    reachable: 'Elérhető',
    unreachable: 'Nem érhető el',
    route: 'Útvonal',
    system: 'Ez a számítógép',
    bind: 'Csatolóhoz kötés',
    vpn: 'VPN',
    interfaces: 'Csatolók',
    hintsTitle: 'Megállapítások',
    bindEnabled: 'Bekapcsolva ({{iface}})',
    bindDisabled: 'Kikapcsolva',
    vpnDetected: 'VPN észlelve',
    noVpn: 'Nem észlelhető VPN',
    noIssues: 'Nem észlelhető probléma',
  },
  hints: {
    neitherReachable:
      'Sem az antenna, sem a router nem érhető el. Ellenőrizze, hogy az eszköz a Starlink Wi-Fi-hálózathoz csatlakozik-e.',
    vpnTunnel:
      'Az antennához menő forgalom VPN-alagúton halad. Kapcsolja be a csatolóhoz kötést a Beállítások → Hálózat menüben, hogy a Starlink-forgalom megkerülje a VPN-t.',
    dishUnreachable: 'A router elérhető, az antenna viszont nem. Lehet, hogy éppen újraindul, vagy átmenetileg nem érhető el.',
    routerUnreachable:
      'Az antenna elérhető, a router viszont nem. macOS rendszeren a fejlesztői változatnak szüksége lehet a Helyi hálózat engedélyre — ellenőrizze: Rendszerbeállítások → Adatvédelem és biztonság → Helyi hálózat.',
    macLocalNetwork:
      'macOS rendszeren győződjön meg róla, hogy a Quilm rendelkezik a Helyi hálózat engedéllyel: Rendszerbeállítások → Adatvédelem és biztonság → Helyi hálózat.',
  },
};
