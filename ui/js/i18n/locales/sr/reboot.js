export default {
  title: 'Ponovo pokrenuti antenu?',
  message: 'Vaša Starlink antena će se ponovo pokrenuti i biti van mreže približno 2–3 minuta.',
  warningTitle: 'Aktivne veze će biti prekinute',
  warningBody: 'Svi uređaji u vašoj mreži privremeno će ostati bez pristupa internetu.',
  cancel: 'Otkaži',
  confirm: 'Ponovo pokreni',
  countdown: 'Ponovno pokretanje za {{seconds}}…',
  rebooting: 'Ponovno pokretanje…',
  sent: 'Komanda za ponovno pokretanje je poslata',
  restarting: 'Antena se ponovo pokreće…',
  failed: 'Ponovno pokretanje nije uspelo',
  close: 'Zatvori',
};
