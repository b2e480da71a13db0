export default {
  lost: 'Conexão perdida — antena offline',
  restored: 'Conexão restabelecida',
  diagnose: 'Diagnosticar',
  dismiss: 'Dispensar',
  lostAnnouncement: 'Conexão com a antena Starlink perdida',
  restoredAnnouncement: 'Conexão com a antena Starlink restabelecida',
};
