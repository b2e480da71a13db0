export default {
  skipToContent: 'Spring til hovedindhold',
  closeEsc: 'Luk (Esc)',
  dismiss: 'Afvis',
  mainNavigation: 'Hovednavigation',
};
