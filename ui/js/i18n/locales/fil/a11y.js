export default {
  skipToContent: 'Lumaktaw sa pangunahing content',
  closeEsc: 'Isara (Esc)',
  dismiss: 'I-dismiss',
  mainNavigation: 'Pangunahing navigation',
};
