export default {
  title: 'Restartovat anténu?',
  message: 'Vaše anténa Starlink se restartuje a přibližně 2–3 minuty bude offline.',
  warningTitle: 'Aktivní připojení budou přerušena',
  warningBody: 'Všechna zařízení ve vaší síti dočasně ztratí přístup k internetu.',
  cancel: 'Zrušit',
  confirm: 'Restartovat nyní',
  countdown: 'Restart za {{seconds}}…',
  rebooting: 'Restartování…',
  sent: 'Příkaz k restartu odeslán',
  restarting: 'Anténa se restartuje…',
  failed: 'Restart se nezdařil',
  close: 'Zavřít',
};
