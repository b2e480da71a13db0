export default {
  title: 'Uruchomić ponownie antenę?',
  message: 'Antena Starlink uruchomi się ponownie i będzie offline przez około 2–3 minuty.',
  warningTitle: 'Aktywne połączenia zostaną przerwane',
  warningBody: 'Wszystkie urządzenia w sieci tymczasowo stracą dostęp do internetu.',
  cancel: 'Anuluj',
  confirm: 'Uruchom ponownie',
  countdown: 'Ponowne uruchomienie za {{seconds}}…',
  rebooting: 'Ponowne uruchamianie…',
  sent: 'Wysłano polecenie ponownego uruchomienia',
  restarting: 'Antena uruchamia się ponownie…',
  failed: 'Ponowne uruchomienie nie powiodło się',
  close: 'Zamknij',
};
