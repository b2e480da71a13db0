export default {
  title: 'Schotel herstarten?',
  message: 'Je Starlink-schotel herstart en is ongeveer 2-3 minuten offline.',
  warningTitle: 'Actieve verbindingen worden verbroken',
  warningBody: 'Alle apparaten in je netwerk verliezen tijdelijk de internettoegang.',
  cancel: 'Annuleren',
  confirm: 'Nu herstarten',
  countdown: 'Herstarten over {{seconds}}…',
  rebooting: 'Herstarten…',
  sent: 'Herstartopdracht verstuurd',
  restarting: 'Schotel herstart…',
  failed: 'Herstarten mislukt',
  close: 'Sluiten',
};
