export default {
  lost: 'Connection Lost — Dish Offline',
  restored: 'Connection Restored',
  diagnose: 'Diagnose',
  dismiss: 'Dismiss',
  lostAnnouncement: 'Connection to Starlink dish lost',
  restoredAnnouncement: 'Connection to Starlink dish restored',
  storeDiskFull: 'The disk is full: measurements are not being saved',
  storeReadOnly: 'The database is read-only: measurements are not being saved',
  storeIoError: 'The disk reports an error: measurements are not being saved',
  storeFailed: 'The database refuses new data: measurements are not being saved',
  storeRecovered: 'Measurements are being saved again',
  notSaving: 'Not saving',
};
