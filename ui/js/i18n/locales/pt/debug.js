export default {
  tabsLabel: 'Secções de depuração',
  tabs: {
    telemetry: 'Telemetria bruta',
    log: 'Registo de atividade',
    network: 'Rede',
  },
  raw: {
    sourceLabel: 'Origem',
    noData: 'Sem dados',
  },
  log: {
    count_one: '{{count}} entrada',
    count_many: '{{count}} de entradas',
    count_other: '{{count}} entradas',
    clear: 'Limpar',
    copied: 'Registo copiado para a área de transferência',
    copyFailed: 'Falha ao copiar o registo',
    cleared: 'Registos limpos',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Executar diagnóstico',
    running: 'A executar…',
    pending: 'Pendente',
    reachable: 'Acessível',
    unreachable: 'Inacessível',
    route: 'Rota',
    system: 'Este computador',
    bind: 'Associação de interface',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Conclusões',
    bindEnabled: 'Ativada ({{iface}})',
    bindDisabled: 'Desativada',
    vpnDetected: 'VPN detetada',
    noVpn: 'Nenhuma VPN detetada',
    noIssues: 'Nenhum problema detetado',
  },
  hints: {
    neitherReachable:
      'Nem a antena nem o router estão acessíveis. Verifique se o seu dispositivo está ligado à rede Wi-Fi da Starlink.',
    vpnTunnel:
      'O tráfego para a antena passa por um túnel VPN. Ative a associação de interface em Definições → Rede para contornar a VPN no tráfego Starlink.',
    dishUnreachable: 'O router está acessível, mas a antena não. Pode estar a reiniciar ou temporariamente indisponível.',
    routerUnreachable:
      'A antena está acessível, mas o router não. No macOS, o binário de desenvolvimento pode precisar da permissão Rede local — verifique Definições do Sistema → Privacidade e segurança → Rede local.',
    macLocalNetwork:
      'No macOS, certifique-se de que o Quilm tem a permissão Rede local em Definições do Sistema → Privacidade e segurança → Rede local.',
  },
};
