export default {
  title: 'Riavviare l\'antenna?',
  message: 'L\'antenna Starlink si riavvierà e resterà offline per circa 2-3 minuti.',
  warningTitle: 'Le connessioni attive andranno perse',
  warningBody: 'Tutti i dispositivi della rete perderanno temporaneamente l\'accesso a Internet.',
  cancel: 'Annulla',
  confirm: 'Riavvia ora',
  countdown: 'Riavvio tra {{seconds}}…',
  rebooting: 'Riavvio in corso…',
  sent: 'Comando di riavvio inviato',
  restarting: 'Riavvio dell\'antenna…',
  failed: 'Riavvio non riuscito',
  close: 'Chiudi',
};
