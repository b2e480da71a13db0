export default {
  lost: 'Lidhja humbi — antena jashtë linje',
  restored: 'Lidhja u rikthye',
  diagnose: 'Diagnostiko',
  dismiss: 'Hiq',
  lostAnnouncement: 'Lidhja me antenën Starlink humbi',
  restoredAnnouncement: 'Lidhja me antenën Starlink u rikthye',
  storeDiskFull: 'Disku është plot: matjet nuk po ruhen',
  storeReadOnly: 'Baza e të dhënave është vetëm për lexim: matjet nuk po ruhen',
  storeIoError: 'Disku raporton një gabim: matjet nuk po ruhen',
  storeFailed: 'Baza e të dhënave nuk pranon të dhëna të reja: matjet nuk po ruhen',
  storeRecovered: 'Matjet po ruhen përsëri',
  notSaving: 'Nuk po ruan',
};
