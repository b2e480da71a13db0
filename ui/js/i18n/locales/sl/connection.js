export default {
  lost: 'Povezava prekinjena — antena ni povezana',
  restored: 'Povezava obnovljena',
  diagnose: 'Diagnosticiraj',
  dismiss: 'Opusti',
  lostAnnouncement: 'Povezava z anteno Starlink je prekinjena',
  restoredAnnouncement: 'Povezava z anteno Starlink je obnovljena',
  storeDiskFull: 'Disk je poln: meritve se ne shranjujejo',
  storeReadOnly: 'Zbirka podatkov je samo za branje: meritve se ne shranjujejo',
  storeIoError: 'Disk poroča o napaki: meritve se ne shranjujejo',
  storeFailed: 'Zbirka podatkov ne sprejema novih podatkov: meritve se ne shranjujejo',
  storeRecovered: 'Meritve se znova shranjujejo',
  notSaving: 'Ne shranjuje',
};
