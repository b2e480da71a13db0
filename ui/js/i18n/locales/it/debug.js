export default {
  tabsLabel: 'Sezioni di debug',
  tabs: {
    telemetry: 'Telemetria grezza',
    log: 'Registro attività',
    network: 'Rete',
  },
  raw: {
    sourceLabel: 'Fonte',
    noData: 'Nessun dato',
  },
  log: {
    count_one: '{{count}} voce',
    count_many: '{{count}} di voci',
    count_other: '{{count}} voci',
    clear: 'Cancella',
    copied: 'Registro copiato negli appunti',
    copyFailed: 'Impossibile copiare il registro',
    cleared: 'Registri cancellati',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Esegui diagnostica',
    running: 'In esecuzione…',
    pending: 'In attesa',
    reachable: 'Raggiungibile',
    unreachable: 'Irraggiungibile',
    route: 'Percorso',
    system: 'Questo computer',
    bind: 'Associazione interfaccia',
    vpn: 'VPN',
    interfaces: 'Interfacce',
    hintsTitle: 'Riscontri',
    bindEnabled: 'Attiva ({{iface}})',
    bindDisabled: 'Disattivata',
    vpnDetected: 'VPN rilevata',
    noVpn: 'Nessuna VPN rilevata',
    noIssues: 'Nessun problema rilevato',
  },
  hints: {
    neitherReachable:
      'Né l\'antenna né il router sono raggiungibili. Verifica che il dispositivo sia connesso alla rete Wi-Fi Starlink.',
    vpnTunnel:
      'Il traffico verso l\'antenna passa attraverso un tunnel VPN. Attiva l\'associazione dell\'interfaccia in Impostazioni → Rete per escludere la VPN dal traffico Starlink.',
    dishUnreachable: 'Il router è raggiungibile ma l\'antenna no. Potrebbe essere in riavvio o temporaneamente non disponibile.',
    routerUnreachable:
      'L\'antenna è raggiungibile ma il router no. Su macOS il binario di sviluppo potrebbe richiedere l\'autorizzazione Rete locale: controlla Impostazioni di Sistema → Privacy e sicurezza → Rete locale.',
    macLocalNetwork:
      'Su macOS assicurati che Quilm abbia l\'autorizzazione Rete locale in Impostazioni di Sistema → Privacy e sicurezza → Rete locale.',
  },
};
