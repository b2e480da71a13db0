export default {
  lost: 'Bağlantı kesildi – anten çevrimdışı',
  restored: 'Bağlantı yeniden kuruldu',
  diagnose: 'Tanıla',
  dismiss: 'Kapat',
  lostAnnouncement: 'Starlink anteniyle bağlantı kesildi',
  restoredAnnouncement: 'Starlink anteniyle bağlantı yeniden kuruldu',
};
