export default {
  lost: 'Forbindelsen brutt – antennen er frakoblet',
  restored: 'Forbindelsen gjenopprettet',
  diagnose: 'Diagnostiser',
  dismiss: 'Avvis',
  lostAnnouncement: 'Forbindelsen til Starlink-antennen er brutt',
  restoredAnnouncement: 'Forbindelsen til Starlink-antennen er gjenopprettet',
};
