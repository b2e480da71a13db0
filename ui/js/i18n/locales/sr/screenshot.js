export default {
  saved: 'Snimak ekrana je sačuvan u Preuzimanjima: {{filename}}',
  failed: 'Snimanje ekrana nije uspelo',
};
