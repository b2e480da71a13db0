export default {
  lost: 'З’єднання втрачено — антена офлайн',
  restored: 'З’єднання відновлено',
  diagnose: 'Діагностувати',
  dismiss: 'Відхилити',
  lostAnnouncement: 'З’єднання з антеною Starlink втрачено',
  restoredAnnouncement: 'З’єднання з антеною Starlink відновлено',
};
