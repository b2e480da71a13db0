export default {
  tabsLabel: 'Onderdelen foutopsporing',
  tabs: {
    telemetry: 'Ruwe telemetrie',
    log: 'Activiteitenlogboek',
    network: 'Netwerk',
  },
  raw: {
    sourceLabel: 'Bron',
    noData: 'Geen gegevens',
  },
  log: {
    count_one: '{{count}} regel',
    count_other: '{{count}} regels',
    clear: 'Wissen',
    copied: 'Logboek naar klembord gekopieerd',
    copyFailed: 'Kan logboek niet kopiëren',
    cleared: 'Logboek gewist',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Diagnose uitvoeren',
    running: 'Bezig…',
    pending: 'In afwachting',
    reachable: 'Bereikbaar',
    unreachable: 'Onbereikbaar',
    route: 'Route',
    system: 'Deze computer',
    bind: 'Interfacekoppeling',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Bevindingen',
    bindEnabled: 'Ingeschakeld ({{iface}})',
    bindDisabled: 'Uitgeschakeld',
    vpnDetected: 'VPN gedetecteerd',
    noVpn: 'Geen VPN gedetecteerd',
    noIssues: 'Geen problemen gevonden',
  },
  hints: {
    neitherReachable:
      'Zowel de schotel als de router is onbereikbaar. Controleer of je apparaat verbonden is met het Wi-Fi-netwerk van Starlink.',
    vpnTunnel:
      'Verkeer naar de schotel loopt via een VPN-tunnel. Schakel interfacekoppeling in via Instellingen → Netwerk om de VPN te omzeilen voor Starlink-verkeer.',
    dishUnreachable: 'De router is bereikbaar, maar de schotel niet. Mogelijk herstart hij of is hij tijdelijk niet beschikbaar.',
    routerUnreachable:
      'De schotel is bereikbaar, maar de router niet. Op macOS heeft de ontwikkelversie mogelijk toestemming voor Lokaal netwerk nodig — controleer Systeeminstellingen → Privacy en beveiliging → Lokaal netwerk.',
    macLocalNetwork:
      'Zorg er op macOS voor dat Quilm toestemming heeft voor Lokaal netwerk in Systeeminstellingen → Privacy en beveiliging → Lokaal netwerk.',
  },
};
