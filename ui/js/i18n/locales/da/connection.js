export default {
  lost: 'Forbindelse mistet — parabol offline',
  restored: 'Forbindelse genoprettet',
  diagnose: 'Diagnosticér',
  dismiss: 'Afvis',
  lostAnnouncement: 'Forbindelsen til Starlink-parabolen er mistet',
  restoredAnnouncement: 'Forbindelsen til Starlink-parabolen er genoprettet',
  storeDiskFull: 'Disken er fuld: målinger gemmes ikke',
  storeReadOnly: 'Databasen er skrivebeskyttet: målinger gemmes ikke',
  storeIoError: 'Disken melder en fejl: målinger gemmes ikke',
  storeFailed: 'Databasen tager ikke imod nye data: målinger gemmes ikke',
  storeRecovered: 'Målinger gemmes igen',
  notSaving: 'Gemmer ikke',
};
