export default {
  skipToContent: 'Aller au contenu principal',
  closeEsc: 'Fermer (Échap)',
  dismiss: 'Ignorer',
  mainNavigation: 'Navigation principale',
};
