export default {
  skipToContent: 'Pular para o conteúdo principal',
  closeEsc: 'Fechar (Esc)',
  dismiss: 'Dispensar',
  mainNavigation: 'Navegação principal',
};
