export default {
  lost: 'Utracono połączenie — antena offline',
  restored: 'Połączenie przywrócone',
  diagnose: 'Diagnozuj',
  dismiss: 'Odrzuć',
  lostAnnouncement: 'Utracono połączenie z anteną Starlink',
  restoredAnnouncement: 'Przywrócono połączenie z anteną Starlink',
  storeDiskFull: 'Dysk jest pełny: pomiary nie są zapisywane',
  storeReadOnly: 'Baza danych jest tylko do odczytu: pomiary nie są zapisywane',
  storeIoError: 'Dysk zgłasza błąd: pomiary nie są zapisywane',
  storeFailed: 'Baza danych nie przyjmuje nowych danych: pomiary nie są zapisywane',
  storeRecovered: 'Pomiary są znów zapisywane',
  notSaving: 'Nie zapisuje',
};
