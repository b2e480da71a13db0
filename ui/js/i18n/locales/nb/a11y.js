export default {
  skipToContent: 'Hopp til hovedinnholdet',
  closeEsc: 'Lukk (Esc)',
  dismiss: 'Avvis',
  mainNavigation: 'Hovednavigasjon',
};
