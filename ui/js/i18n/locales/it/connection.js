export default {
  lost: 'Connessione persa: antenna offline',
  restored: 'Connessione ripristinata',
  diagnose: 'Diagnostica',
  dismiss: 'Ignora',
  lostAnnouncement: 'Connessione con l\'antenna Starlink persa',
  restoredAnnouncement: 'Connessione con l\'antenna Starlink ripristinata',
  storeDiskFull: 'Il disco è pieno: le misurazioni non vengono salvate',
  storeReadOnly: 'Il database è di sola lettura: le misurazioni non vengono salvate',
  storeIoError: 'Il disco segnala un errore: le misurazioni non vengono salvate',
  storeFailed: 'Il database non accetta nuovi dati: le misurazioni non vengono salvate',
  storeRecovered: 'Le misurazioni vengono di nuovo salvate',
  notSaving: 'Salvataggio sospeso',
};
