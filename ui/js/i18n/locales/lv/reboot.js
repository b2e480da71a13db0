export default {
  title: 'Restartēt antenu?',
  message: 'Jūsu Starlink antena tiks restartēta un aptuveni 2–3 minūtes būs bezsaistē.',
  warningTitle: 'Aktīvie savienojumi tiks pārtraukti',
  warningBody: 'Visas jūsu tīkla ierīces uz laiku zaudēs piekļuvi internetam.',
  cancel: 'Atcelt',
  confirm: 'Restartēt tūlīt',
  countdown: 'Restartēšana pēc {{seconds}}…',
  rebooting: 'Restartē…',
  sent: 'Restartēšanas komanda nosūtīta',
  restarting: 'Antena restartējas…',
  failed: 'Restartēšana neizdevās',
  close: 'Aizvērt',
};
