export default {
  skipToContent: 'Saltar para o conteúdo principal',
  closeEsc: 'Fechar (Esc)',
  dismiss: 'Dispensar',
  mainNavigation: 'Navegação principal',
};
