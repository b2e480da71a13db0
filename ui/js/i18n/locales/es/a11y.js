export default {
  skipToContent: 'Saltar al contenido principal',
  closeEsc: 'Cerrar (Esc)',
  dismiss: 'Descartar',
  mainNavigation: 'Navegación principal',
};
