export default {
  lost: 'Verbinding verbroken — schotel offline',
  restored: 'Verbinding hersteld',
  diagnose: 'Diagnose',
  dismiss: 'Negeren',
  lostAnnouncement: 'Verbinding met Starlink-schotel verbroken',
  restoredAnnouncement: 'Verbinding met Starlink-schotel hersteld',
  storeDiskFull: 'De schijf is vol: metingen worden niet opgeslagen',
  storeReadOnly: 'De database is alleen-lezen: metingen worden niet opgeslagen',
  storeIoError: 'De schijf meldt een fout: metingen worden niet opgeslagen',
  storeFailed: 'De database weigert nieuwe gegevens: metingen worden niet opgeslagen',
  storeRecovered: 'Metingen worden weer opgeslagen',
  notSaving: 'Slaat niet op',
};
