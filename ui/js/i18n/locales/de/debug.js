export default {
  tabsLabel: 'Debug-Bereiche',
  tabs: {
    telemetry: 'Rohtelemetrie',
    log: 'Aktivitätsprotokoll',
    network: 'Netzwerk',
  },
  raw: {
    sourceLabel: 'Quelle',
    noData: 'Keine Daten',
  },
  log: {
    count_one: '{{count}} Eintrag',
    count_other: '{{count}} Einträge',
    clear: 'Leeren',
    copied: 'Protokoll in die Zwischenablage kopiert',
    copyFailed: 'Protokoll konnte nicht kopiert werden',
    cleared: 'Protokoll geleert',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Diagnose ausführen',
    running: 'Läuft…',
    pending: 'Ausstehend',
    reachable: 'Erreichbar',
    unreachable: 'Nicht erreichbar',
    route: 'Route',
    system: 'Dieser Computer',
    bind: 'Schnittstellenbindung',
    vpn: 'VPN',
    interfaces: 'Schnittstellen',
    hintsTitle: 'Befunde',
    bindEnabled: 'Aktiviert ({{iface}})',
    bindDisabled: 'Deaktiviert',
    vpnDetected: 'VPN erkannt',
    noVpn: 'Kein VPN erkannt',
    noIssues: 'Keine Probleme erkannt',
  },
  hints: {
    neitherReachable:
      'Weder die Antenne noch der Router ist erreichbar. Prüfen Sie, ob Ihr Gerät mit dem Starlink-WLAN verbunden ist.',
    vpnTunnel:
      'Der Verkehr zur Antenne läuft durch einen VPN-Tunnel. Aktivieren Sie die Schnittstellenbindung unter Einstellungen → Netzwerk, um das VPN für Starlink-Verkehr zu umgehen.',
    dishUnreachable: 'Der Router ist erreichbar, die Antenne aber nicht. Sie startet möglicherweise neu oder ist vorübergehend nicht verfügbar.',
    routerUnreachable:
      'Die Antenne ist erreichbar, der Router aber nicht. Unter macOS benötigt die Entwicklerversion eventuell die Berechtigung „Lokales Netzwerk“ – prüfen Sie Systemeinstellungen → Datenschutz & Sicherheit → Lokales Netzwerk.',
    macLocalNetwork:
      'Stellen Sie unter macOS sicher, dass Quilm die Berechtigung „Lokales Netzwerk“ hat: Systemeinstellungen → Datenschutz & Sicherheit → Lokales Netzwerk.',
  },
};
