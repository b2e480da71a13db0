export default {
  title: 'Helfen Sie uns, Fehler schneller zu beheben',
  body: 'Wenn etwas schiefgeht, helfen uns anonyme Absturzberichte, das Problem schnell zu finden und zu beheben. Außerdem erfassen wir grundlegende Nutzungsdaten, um zu verstehen, welche Funktionen am wichtigsten sind.',
  whatWeCollect: 'Was wir erfassen:',
  collectList: 'Absturzberichte mit Fehlerdetails, App-Version, Betriebssystem und anonyme Nutzungszähler der Funktionen. Keine Telemetriewerte, keine Starlink-Daten, keine persönlichen Informationen.',
  closing: 'Das verbessert direkt die Qualität und Zuverlässigkeit von Quilm für alle. Je mehr wir darüber wissen, was schiefgeht, desto schneller können wir es beheben.',
  decline: 'Nein, danke',
  accept: 'Einverstanden',
  note: 'Sie können dies jederzeit in den Einstellungen ändern',
};
