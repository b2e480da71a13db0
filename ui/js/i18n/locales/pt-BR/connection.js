export default {
  lost: 'Conexão perdida — antena offline',
  restored: 'Conexão restabelecida',
  diagnose: 'Diagnosticar',
  dismiss: 'Dispensar',
  lostAnnouncement: 'Conexão com a antena Starlink perdida',
  restoredAnnouncement: 'Conexão com a antena Starlink restabelecida',
  storeDiskFull: 'O disco está cheio: as medições não estão sendo salvas',
  storeReadOnly: 'O banco de dados é somente leitura: as medições não estão sendo salvas',
  storeIoError: 'O disco relata um erro: as medições não estão sendo salvas',
  storeFailed: 'O banco de dados recusa novos dados: as medições não estão sendo salvas',
  storeRecovered: 'As medições voltaram a ser salvas',
  notSaving: 'Sem salvar',
};
