export default {
  lost: 'Врската е прекината – антената е исклучена',
  restored: 'Врската е воспоставена повторно',
  diagnose: 'Дијагностицирај',
  dismiss: 'Отфрли',
  lostAnnouncement: 'Врската со Starlink-антената е прекината',
  restoredAnnouncement: 'Врската со Starlink-антената е воспоставена повторно',
};
