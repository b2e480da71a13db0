export default {
  title: 'Support Your Dish',
  body: 'Starlink firmware changes regularly. Share anonymous firmware and hardware information so Quilm Telemetry can keep up with updates to your dish model.',
  whatWeCollect: 'What we collect:',
  collectList: 'hardware revision, firmware version, country code, and the anonymous firmware settings your dish exposes. No location, no personal data.',
  closing: 'This allows us to ship updates faster and ensures your dish remains fully supported as Starlink evolves their hardware and software.',
  decline: 'No Thanks',
  accept: "That's Fine",
  note: 'You can change this any time in Settings',
};
