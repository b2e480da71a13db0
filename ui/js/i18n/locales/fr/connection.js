export default {
  lost: 'Connexion perdue — antenne hors ligne',
  restored: 'Connexion rétablie',
  diagnose: 'Diagnostiquer',
  dismiss: 'Ignorer',
  lostAnnouncement: 'Connexion à l’antenne Starlink perdue',
  restoredAnnouncement: 'Connexion à l’antenne Starlink rétablie',
  storeDiskFull: 'Le disque est plein : les mesures ne sont pas enregistrées',
  storeReadOnly: 'La base de données est en lecture seule : les mesures ne sont pas enregistrées',
  storeIoError: 'Le disque signale une erreur : les mesures ne sont pas enregistrées',
  storeFailed: 'La base de données refuse les nouvelles données : les mesures ne sont pas enregistrées',
  storeRecovered: 'Les mesures sont de nouveau enregistrées',
  notSaving: 'Pas d’enregistrement',
};
