export default {
  title: 'Unterstützen Sie Ihre Antenne',
  body: 'Die Starlink-Firmware ändert sich regelmäßig. Teilen Sie anonyme Firmware- und Hardwaredaten, damit Quilm Telemetry mit den Updates Ihres Antennenmodells Schritt halten kann.',
  whatWeCollect: 'Was wir erfassen:',
  collectList: 'Hardware-Revision, Firmware-Version, Ländercode und die anonymen Firmware-Einstellungen, die Ihre Antenne bereitstellt. Kein Standort, keine personenbezogenen Daten.',
  closing: 'So können wir Updates schneller ausliefern und sicherstellen, dass Ihre Antenne voll unterstützt bleibt, während Starlink Hardware und Software weiterentwickelt.',
  decline: 'Nein, danke',
  accept: 'Einverstanden',
  note: 'Sie können dies jederzeit in den Einstellungen ändern',
};
