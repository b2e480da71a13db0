export default {
  lost: 'Veza je izgubljena — antena van mreže',
  restored: 'Veza je uspostavljena',
  diagnose: 'Dijagnostikuj',
  dismiss: 'Odbaci',
  lostAnnouncement: 'Veza sa Starlink antenom je izgubljena',
  restoredAnnouncement: 'Veza sa Starlink antenom je ponovo uspostavljena',
  storeDiskFull: 'Disk je pun: merenja se ne čuvaju',
  storeReadOnly: 'Baza podataka je samo za čitanje: merenja se ne čuvaju',
  storeIoError: 'Disk prijavljuje grešku: merenja se ne čuvaju',
  storeFailed: 'Baza podataka ne prima nove podatke: merenja se ne čuvaju',
  storeRecovered: 'Merenja se ponovo čuvaju',
  notSaving: 'Ne čuva',
};
