export default {
  lost: 'Connessione persa: antenna offline',
  restored: 'Connessione ripristinata',
  diagnose: 'Diagnostica',
  dismiss: 'Ignora',
  lostAnnouncement: 'Connessione con l\'antenna Starlink persa',
  restoredAnnouncement: 'Connessione con l\'antenna Starlink ripristinata',
};
