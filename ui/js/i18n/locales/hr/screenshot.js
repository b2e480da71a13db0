export default {
  saved: 'Snimka zaslona spremljena u Preuzimanja: {{filename}}',
  failed: 'Snimanje zaslona nije uspjelo',
};
