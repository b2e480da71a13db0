export default {
  live: 'Live Telemetry',
  session: 'Session',
  network: 'Ping Dashboard',
  tools: 'Network Tools',
  devices: 'Devices',
  router: 'Router',
  starlink: 'Starlink',
  alerts: 'Outages & Alerts',
  debug: 'Debug',
  blur: 'Blur Mode',
  screenshot: 'Screenshot',
  settings: 'Settings',
};
