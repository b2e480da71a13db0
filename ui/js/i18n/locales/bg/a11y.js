export default {
  skipToContent: 'Към основното съдържание',
  closeEsc: 'Затвори (Esc)',
  dismiss: 'Скрий',
  mainNavigation: 'Основна навигация',
};
