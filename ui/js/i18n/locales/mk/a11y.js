export default {
  skipToContent: 'Прескокни до главната содржина',
  closeEsc: 'Затвори (Esc)',
  dismiss: 'Отфрли',
  mainNavigation: 'Главна навигација',
};
