export default {
  lost: 'Forbindelse mistet — parabol offline',
  restored: 'Forbindelse genoprettet',
  diagnose: 'Diagnosticér',
  dismiss: 'Afvis',
  lostAnnouncement: 'Forbindelsen til Starlink-parabolen er mistet',
  restoredAnnouncement: 'Forbindelsen til Starlink-parabolen er genoprettet',
};
