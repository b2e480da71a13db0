export default {
  lost: 'Verbindung verloren – Antenne offline',
  restored: 'Verbindung wiederhergestellt',
  diagnose: 'Diagnose',
  dismiss: 'Ausblenden',
  lostAnnouncement: 'Verbindung zur Starlink-Antenne verloren',
  restoredAnnouncement: 'Verbindung zur Starlink-Antenne wiederhergestellt',
};
