export default {
  title: 'Reporniți antena?',
  message: 'Antena Starlink va reporni și va fi offline aproximativ 2-3 minute.',
  warningTitle: 'Conexiunile active se vor pierde',
  warningBody: 'Toate dispozitivele din rețea vor pierde temporar accesul la internet.',
  cancel: 'Anulează',
  confirm: 'Repornește acum',
  countdown: 'Repornire în {{seconds}}…',
  rebooting: 'Se repornește…',
  sent: 'Comanda de repornire a fost trimisă',
  restarting: 'Antena repornește…',
  failed: 'Repornirea a eșuat',
  close: 'Închide',
};
