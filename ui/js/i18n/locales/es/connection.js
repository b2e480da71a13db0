export default {
  lost: 'Conexión perdida: antena sin conexión',
  restored: 'Conexión restablecida',
  diagnose: 'Diagnosticar',
  dismiss: 'Descartar',
  lostAnnouncement: 'Se ha perdido la conexión con la antena Starlink',
  restoredAnnouncement: 'Se ha restablecido la conexión con la antena Starlink',
  storeDiskFull: 'El disco está lleno: las mediciones no se están guardando',
  storeReadOnly: 'La base de datos es de solo lectura: las mediciones no se están guardando',
  storeIoError: 'El disco informa de un error: las mediciones no se están guardando',
  storeFailed: 'La base de datos no acepta datos nuevos: las mediciones no se están guardando',
  storeRecovered: 'Las mediciones se vuelven a guardar',
  notSaving: 'Sin guardar',
};
