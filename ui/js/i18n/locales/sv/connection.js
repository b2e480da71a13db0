export default {
  lost: 'Anslutningen förlorad – parabolen offline',
  restored: 'Anslutningen återställd',
  diagnose: 'Diagnostisera',
  dismiss: 'Avfärda',
  lostAnnouncement: 'Anslutningen till Starlink-parabolen förlorades',
  restoredAnnouncement: 'Anslutningen till Starlink-parabolen återställdes',
};
