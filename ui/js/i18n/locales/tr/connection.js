export default {
  lost: 'Bağlantı kesildi – anten çevrimdışı',
  restored: 'Bağlantı yeniden kuruldu',
  diagnose: 'Tanıla',
  dismiss: 'Kapat',
  lostAnnouncement: 'Starlink anteniyle bağlantı kesildi',
  restoredAnnouncement: 'Starlink anteniyle bağlantı yeniden kuruldu',
  storeDiskFull: 'Disk dolu: ölçümler kaydedilmiyor',
  storeReadOnly: 'Veritabanı salt okunur: ölçümler kaydedilmiyor',
  storeIoError: 'Disk bir hata bildiriyor: ölçümler kaydedilmiyor',
  storeFailed: 'Veritabanı yeni verileri kabul etmiyor: ölçümler kaydedilmiyor',
  storeRecovered: 'Ölçümler yeniden kaydediliyor',
  notSaving: 'Kaydedilmiyor',
};
