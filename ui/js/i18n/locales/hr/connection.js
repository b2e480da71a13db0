export default {
  lost: 'Veza prekinuta – antena je izvan mreže',
  restored: 'Veza ponovno uspostavljena',
  diagnose: 'Dijagnosticiraj',
  dismiss: 'Odbaci',
  lostAnnouncement: 'Veza sa Starlink antenom je prekinuta',
  restoredAnnouncement: 'Veza sa Starlink antenom ponovno je uspostavljena',
  storeDiskFull: 'Disk je pun: mjerenja se ne spremaju',
  storeReadOnly: 'Baza podataka je samo za čitanje: mjerenja se ne spremaju',
  storeIoError: 'Disk javlja pogrešku: mjerenja se ne spremaju',
  storeFailed: 'Baza podataka ne prima nove podatke: mjerenja se ne spremaju',
  storeRecovered: 'Mjerenja se ponovno spremaju',
  notSaving: 'Ne sprema',
};
