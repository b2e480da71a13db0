export default {
  lost: 'Forbindelsen brutt – antennen er frakoblet',
  restored: 'Forbindelsen gjenopprettet',
  diagnose: 'Diagnostiser',
  dismiss: 'Avvis',
  lostAnnouncement: 'Forbindelsen til Starlink-antennen er brutt',
  restoredAnnouncement: 'Forbindelsen til Starlink-antennen er gjenopprettet',
  storeDiskFull: 'Disken er full: målinger lagres ikke',
  storeReadOnly: 'Databasen er skrivebeskyttet: målinger lagres ikke',
  storeIoError: 'Disken melder en feil: målinger lagres ikke',
  storeFailed: 'Databasen tar ikke imot nye data: målinger lagres ikke',
  storeRecovered: 'Målinger lagres igjen',
  notSaving: 'Lagrer ikke',
};
