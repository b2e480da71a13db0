export default {
  title: 'Antenne neu starten?',
  message: 'Ihre Starlink-Antenne startet neu und ist etwa 2–3 Minuten offline.',
  warningTitle: 'Aktive Verbindungen werden getrennt',
  warningBody: 'Alle Geräte in Ihrem Netzwerk verlieren vorübergehend den Internetzugang.',
  cancel: 'Abbrechen',
  confirm: 'Jetzt neu starten',
  countdown: 'Neustart in {{seconds}}…',
  rebooting: 'Neustart läuft…',
  sent: 'Neustartbefehl gesendet',
  restarting: 'Antenne startet neu…',
  failed: 'Neustart fehlgeschlagen',
  close: 'Schließen',
};
