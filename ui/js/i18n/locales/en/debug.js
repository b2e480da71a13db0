export default {
  tabsLabel: 'Debug sections',
  tabs: {
    telemetry: 'Raw Telemetry',
    log: 'Activity Log',
    network: 'Network',
  },
  raw: {
    sourceLabel: 'Source',
    noData: 'No data',
  },
  log: {
    count_one: '{{count}} entry',
    count_other: '{{count}} entries',
    clear: 'Clear',
    copied: 'Log copied to clipboard',
    copyFailed: 'Failed to copy log',
    cleared: 'Logs cleared',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Run Diagnostics',
    running: 'Running…',
    pending: 'Pending',
    reachable: 'Reachable',
    unreachable: 'Unreachable',
    route: 'Route',
    system: 'This computer',
    bind: 'Interface binding',
    vpn: 'VPN',
    interfaces: 'Interfaces',
    hintsTitle: 'Findings',
    bindEnabled: 'Enabled ({{iface}})',
    bindDisabled: 'Disabled',
    vpnDetected: 'VPN detected',
    noVpn: 'No VPN detected',
    noIssues: 'No issues detected',
  },
  hints: {
    neitherReachable:
      'Neither the dish nor the router is reachable. Check that your device is connected to the Starlink Wi-Fi network.',
    vpnTunnel:
      'Traffic to the dish is routed through a VPN tunnel. Enable interface binding in Settings → Network to bypass the VPN for Starlink traffic.',
    dishUnreachable: 'The router is reachable but the dish is not. It may be rebooting or temporarily unavailable.',
    routerUnreachable:
      'The dish is reachable but the router is not. On macOS, the dev binary may need Local Network permission — check System Settings → Privacy & Security → Local Network.',
    macLocalNetwork:
      'On macOS, ensure Quilm has Local Network permission in System Settings → Privacy & Security → Local Network.',
  },
};
