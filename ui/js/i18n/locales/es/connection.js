export default {
  lost: 'Conexión perdida: antena sin conexión',
  restored: 'Conexión restablecida',
  diagnose: 'Diagnosticar',
  dismiss: 'Descartar',
  lostAnnouncement: 'Se ha perdido la conexión con la antena Starlink',
  restoredAnnouncement: 'Se ha restablecido la conexión con la antena Starlink',
};
