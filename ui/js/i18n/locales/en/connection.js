export default {
  lost: 'Connection Lost — Dish Offline',
  restored: 'Connection Restored',
  diagnose: 'Diagnose',
  dismiss: 'Dismiss',
  lostAnnouncement: 'Connection to Starlink dish lost',
  restoredAnnouncement: 'Connection to Starlink dish restored',
};
