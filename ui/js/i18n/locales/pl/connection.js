export default {
  lost: 'Utracono połączenie — antena offline',
  restored: 'Połączenie przywrócone',
  diagnose: 'Diagnozuj',
  dismiss: 'Odrzuć',
  lostAnnouncement: 'Utracono połączenie z anteną Starlink',
  restoredAnnouncement: 'Przywrócono połączenie z anteną Starlink',
};
