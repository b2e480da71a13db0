export default {
  title: 'Kas taaskäivitada antenn?',
  message: 'Teie Starlinki antenn taaskäivitub ja on umbes 2–3 minutit võrguühenduseta.',
  warningTitle: 'Aktiivsed ühendused katkevad',
  warningBody: 'Kõik teie võrgu seadmed kaotavad ajutiselt internetiühenduse.',
  cancel: 'Tühista',
  confirm: 'Taaskäivita kohe',
  countdown: 'Taaskäivitus {{seconds}} pärast…',
  rebooting: 'Taaskäivitamine…',
  sent: 'Taaskäivituskäsk saadeti',
  restarting: 'Antenn taaskäivitub…',
  failed: 'Taaskäivitamine ebaõnnestus',
  close: 'Sulge',
};
