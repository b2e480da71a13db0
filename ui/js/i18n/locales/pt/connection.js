export default {
  lost: 'Ligação perdida — antena offline',
  restored: 'Ligação restabelecida',
  diagnose: 'Diagnosticar',
  dismiss: 'Dispensar',
  lostAnnouncement: 'Ligação à antena Starlink perdida',
  restoredAnnouncement: 'Ligação à antena Starlink restabelecida',
};
