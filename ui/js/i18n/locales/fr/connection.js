export default {
  lost: 'Connexion perdue — antenne hors ligne',
  restored: 'Connexion rétablie',
  diagnose: 'Diagnostiquer',
  dismiss: 'Ignorer',
  lostAnnouncement: 'Connexion à l’antenne Starlink perdue',
  restoredAnnouncement: 'Connexion à l’antenne Starlink rétablie',
};
