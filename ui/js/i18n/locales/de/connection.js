export default {
  lost: 'Verbindung verloren – Antenne offline',
  restored: 'Verbindung wiederhergestellt',
  diagnose: 'Diagnose',
  dismiss: 'Ausblenden',
  lostAnnouncement: 'Verbindung zur Starlink-Antenne verloren',
  restoredAnnouncement: 'Verbindung zur Starlink-Antenne wiederhergestellt',
  storeDiskFull: 'Der Datenträger ist voll: Messwerte werden nicht gespeichert',
  storeReadOnly: 'Die Datenbank ist schreibgeschützt: Messwerte werden nicht gespeichert',
  storeIoError: 'Der Datenträger meldet einen Fehler: Messwerte werden nicht gespeichert',
  storeFailed: 'Die Datenbank nimmt keine neuen Daten an: Messwerte werden nicht gespeichert',
  storeRecovered: 'Messwerte werden wieder gespeichert',
  notSaving: 'Speichert nicht',
};
