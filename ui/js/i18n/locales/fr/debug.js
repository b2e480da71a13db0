export default {
  tabsLabel: 'Sections de débogage',
  tabs: {
    telemetry: 'Télémétrie brute',
    log: 'Journal d’activité',
    network: 'Réseau',
  },
  raw: {
    sourceLabel: 'Source',
    noData: 'Aucune donnée',
  },
  log: {
    count_one: '{{count}} entrée',
    count_many: '{{count}} entrées',
    count_other: '{{count}} entrées',
    clear: 'Effacer',
    copied: 'Journal copié dans le presse-papiers',
    copyFailed: 'Impossible de copier le journal',
    cleared: 'Journaux effacés',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Lancer le diagnostic',
    running: 'En cours…',
    pending: 'En attente',
    reachable: 'Joignable',
    unreachable: 'Injoignable',
    route: 'Route',
    system: 'Cet ordinateur',
    bind: 'Liaison à l’interface',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Constatations',
    bindEnabled: 'Activée ({{iface}})',
    bindDisabled: 'Désactivée',
    vpnDetected: 'VPN détecté',
    noVpn: 'Aucun VPN détecté',
    noIssues: 'Aucun problème détecté',
  },
  hints: {
    neitherReachable:
      'Ni l’antenne ni le routeur ne sont joignables. Vérifiez que votre appareil est connecté au réseau Wi-Fi Starlink.',
    vpnTunnel:
      'Le trafic vers l’antenne passe par un tunnel VPN. Activez la liaison à l’interface dans Paramètres → Réseau pour contourner le VPN pour le trafic Starlink.',
    dishUnreachable: 'Le routeur est joignable mais pas l’antenne. Elle est peut-être en cours de redémarrage ou temporairement indisponible.',
    routerUnreachable:
      'L’antenne est joignable mais pas le routeur. Sous macOS, le binaire de développement peut nécessiter l’autorisation Réseau local — vérifiez Réglages Système → Confidentialité et sécurité → Réseau local.',
    macLocalNetwork:
      'Sous macOS, vérifiez que Quilm dispose de l’autorisation Réseau local dans Réglages Système → Confidentialité et sécurité → Réseau local.',
  },
};
