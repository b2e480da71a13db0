export default {
  title: 'Znova zaženem anteno?',
  message: 'Antena Starlink se bo znova zagnala in bo približno 2–3 minute brez povezave.',
  warningTitle: 'Aktivne povezave bodo prekinjene',
  warningBody: 'Vse naprave v vašem omrežju bodo začasno izgubile dostop do interneta.',
  cancel: 'Prekliči',
  confirm: 'Znova zaženi zdaj',
  countdown: 'Vnovični zagon čez {{seconds}} …',
  rebooting: 'Vnovični zagon …',
  sent: 'Ukaz za vnovični zagon poslan',
  restarting: 'Antena se znova zaganja …',
  failed: 'Vnovični zagon ni uspel',
  close: 'Zapri',
};
