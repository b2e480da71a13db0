export default {
  title: 'Starte antennen på nytt?',
  message: 'Starlink-antennen starter på nytt og er frakoblet i omtrent 2–3 minutter.',
  warningTitle: 'Aktive forbindelser vil gå tapt',
  warningBody: 'Alle enheter i nettverket mister midlertidig internettilgangen.',
  cancel: 'Avbryt',
  confirm: 'Start på nytt nå',
  countdown: 'Starter på nytt om {{seconds}}…',
  rebooting: 'Starter på nytt…',
  sent: 'Omstartkommando sendt',
  restarting: 'Antennen starter på nytt…',
  failed: 'Omstart mislyktes',
  close: 'Lukk',
};
