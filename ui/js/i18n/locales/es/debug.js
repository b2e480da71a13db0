export default {
  tabsLabel: 'Secciones de depuración',
  tabs: {
    telemetry: 'Telemetría sin procesar',
    log: 'Registro de actividad',
    network: 'Red',
  },
  raw: {
    sourceLabel: 'Origen',
    noData: 'Sin datos',
  },
  log: {
    count_one: '{{count}} entrada',
    count_many: '{{count}} de entradas',
    count_other: '{{count}} entradas',
    clear: 'Borrar',
    copied: 'Registro copiado al portapapeles',
    copyFailed: 'No se pudo copiar el registro',
    cleared: 'Registros borrados',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Ejecutar diagnóstico',
    running: 'Ejecutando…',
    pending: 'Pendiente',
    reachable: 'Accesible',
    unreachable: 'Inaccesible',
    route: 'Ruta',
    system: 'Este ordenador',
    bind: 'Vinculación de interfaz',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Hallazgos',
    bindEnabled: 'Activada ({{iface}})',
    bindDisabled: 'Desactivada',
    vpnDetected: 'VPN detectada',
    noVpn: 'No se ha detectado ninguna VPN',
    noIssues: 'No se han detectado problemas',
  },
  hints: {
    neitherReachable:
      'No se puede acceder ni a la antena ni al router. Comprueba que tu dispositivo está conectado a la red Wi-Fi de Starlink.',
    vpnTunnel:
      'El tráfico hacia la antena pasa por un túnel VPN. Activa la vinculación de interfaz en Ajustes → Red para que el tráfico de Starlink no pase por la VPN.',
    dishUnreachable: 'Se puede acceder al router, pero no a la antena. Puede que se esté reiniciando o que no esté disponible temporalmente.',
    routerUnreachable:
      'Se puede acceder a la antena, pero no al router. En macOS, puede que el binario de desarrollo necesite el permiso de Red local: revisa Ajustes del Sistema → Privacidad y seguridad → Red local.',
    macLocalNetwork:
      'En macOS, asegúrate de que Quilm tiene el permiso de Red local en Ajustes del Sistema → Privacidad y seguridad → Red local.',
  },
};
