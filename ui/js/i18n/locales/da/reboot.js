export default {
  title: 'Genstart parabolen?',
  message: 'Din Starlink-parabol genstarter og er offline i cirka 2-3 minutter.',
  warningTitle: 'Aktive forbindelser vil blive afbrudt',
  warningBody: 'Alle enheder på dit netværk mister midlertidigt internetadgang.',
  cancel: 'Annuller',
  confirm: 'Genstart nu',
  countdown: 'Genstarter om {{seconds}}…',
  rebooting: 'Genstarter…',
  sent: 'Genstartskommando sendt',
  restarting: 'Parabolen genstarter…',
  failed: 'Genstart mislykkedes',
  close: 'Luk',
};
