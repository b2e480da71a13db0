export default {
  lost: 'Samband rofið — loftnet ótengt',
  restored: 'Samband komið á aftur',
  diagnose: 'Greina',
  dismiss: 'Hunsa',
  lostAnnouncement: 'Samband við Starlink-loftnetið rofnaði',
  restoredAnnouncement: 'Samband við Starlink-loftnetið komið á aftur',
};
