export default {
  saved: 'Screenshot in Downloads gespeichert: {{filename}}',
  failed: 'Screenshot fehlgeschlagen',
};
