export default {
  skipToContent: 'Перейти до основного вмісту',
  closeEsc: 'Закрити (Esc)',
  dismiss: 'Відхилити',
  mainNavigation: 'Основна навігація',
};
