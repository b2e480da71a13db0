export default {
  lost: 'Ligação perdida — antena offline',
  restored: 'Ligação restabelecida',
  diagnose: 'Diagnosticar',
  dismiss: 'Dispensar',
  lostAnnouncement: 'Ligação à antena Starlink perdida',
  restoredAnnouncement: 'Ligação à antena Starlink restabelecida',
  storeDiskFull: 'O disco está cheio: as medições não estão a ser guardadas',
  storeReadOnly: 'A base de dados é só de leitura: as medições não estão a ser guardadas',
  storeIoError: 'O disco reporta um erro: as medições não estão a ser guardadas',
  storeFailed: 'A base de dados recusa novos dados: as medições não estão a ser guardadas',
  storeRecovered: 'As medições voltaram a ser guardadas',
  notSaving: 'Sem guardar',
};
