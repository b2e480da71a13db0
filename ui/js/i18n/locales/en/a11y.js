export default {
  skipToContent: 'Skip to main content',
  closeEsc: 'Close (Esc)',
  dismiss: 'Dismiss',
  mainNavigation: 'Main navigation',
};
