export default {
  lost: 'Връзката е загубена — антената е офлайн',
  restored: 'Връзката е възстановена',
  diagnose: 'Диагностика',
  dismiss: 'Скрий',
  lostAnnouncement: 'Връзката с антената Starlink е загубена',
  restoredAnnouncement: 'Връзката с антената Starlink е възстановена',
};
