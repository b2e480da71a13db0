export default {
  title: 'Ponovno pokrenuti antenu?',
  message: 'Vaša Starlink antena ponovno će se pokrenuti i bit će izvan mreže otprilike 2 – 3 minute.',
  warningTitle: 'Aktivne veze bit će prekinute',
  warningBody: 'Svi uređaji na vašoj mreži privremeno će izgubiti pristup internetu.',
  cancel: 'Odustani',
  confirm: 'Ponovno pokreni sada',
  countdown: 'Ponovno pokretanje za {{seconds}}…',
  rebooting: 'Ponovno pokretanje…',
  sent: 'Naredba za ponovno pokretanje poslana je',
  restarting: 'Antena se ponovno pokreće…',
  failed: 'Ponovno pokretanje nije uspjelo',
  close: 'Zatvori',
};
