export default {
  lost: 'Verbinding verbroken — schotel offline',
  restored: 'Verbinding hersteld',
  diagnose: 'Diagnose',
  dismiss: 'Negeren',
  lostAnnouncement: 'Verbinding met Starlink-schotel verbroken',
  restoredAnnouncement: 'Verbinding met Starlink-schotel hersteld',
};
