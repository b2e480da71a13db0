export default {
  title: 'Redémarrer l’antenne ?',
  message: 'Votre antenne Starlink va redémarrer et sera hors ligne pendant environ 2 à 3 minutes.',
  warningTitle: 'Les connexions actives seront perdues',
  warningBody: 'Tous les appareils de votre réseau perdront temporairement l’accès à Internet.',
  cancel: 'Annuler',
  confirm: 'Redémarrer',
  countdown: 'Redémarrage dans {{seconds}}…',
  rebooting: 'Redémarrage…',
  sent: 'Commande de redémarrage envoyée',
  restarting: 'Redémarrage de l’antenne…',
  failed: 'Échec du redémarrage',
  close: 'Fermer',
};
