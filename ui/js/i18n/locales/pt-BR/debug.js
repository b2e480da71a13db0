export default {
  tabsLabel: 'Seções de depuração',
  tabs: {
    telemetry: 'Telemetria bruta',
    log: 'Registro de atividades',
    network: 'Rede',
  },
  raw: {
    sourceLabel: 'Fonte',
    noData: 'Sem dados',
  },
  log: {
    count_one: '{{count}} entrada',
    count_many: '{{count}} entradas',
    count_other: '{{count}} entradas',
    clear: 'Limpar',
    copied: 'Registro copiado para a área de transferência',
    copyFailed: 'Falha ao copiar o registro',
    cleared: 'Registros limpos',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Executar diagnóstico',
    running: 'Executando…',
    pending: 'Pendente',
    reachable: 'Acessível',
    unreachable: 'Inacessível',
    route: 'Rota',
    system: 'Este computador',
    bind: 'Vínculo de interface',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Constatações',
    bindEnabled: 'Ativado ({{iface}})',
    bindDisabled: 'Desativado',
    vpnDetected: 'VPN detectada',
    noVpn: 'Nenhuma VPN detectada',
    noIssues: 'Nenhum problema detectado',
  },
  hints: {
    neitherReachable:
      'Nem a antena nem o roteador estão acessíveis. Verifique se o seu dispositivo está conectado à rede Wi-Fi da Starlink.',
    vpnTunnel:
      'O tráfego para a antena está passando por um túnel VPN. Ative o vínculo de interface em Configurações → Rede para contornar a VPN no tráfego Starlink.',
    dishUnreachable: 'O roteador está acessível, mas a antena não. Ela pode estar reiniciando ou temporariamente indisponível.',
    routerUnreachable:
      'A antena está acessível, mas o roteador não. No macOS, o binário de desenvolvimento pode precisar da permissão de Rede Local — verifique Ajustes do Sistema → Privacidade e Segurança → Rede Local.',
    macLocalNetwork:
      'No macOS, verifique se o Quilm tem permissão de Rede Local em Ajustes do Sistema → Privacidade e Segurança → Rede Local.',
  },
};
