export default {
  lost: 'Megszakadt a kapcsolat — az antenna offline',
  restored: 'A kapcsolat helyreállt',
  diagnose: 'Diagnosztika',
  dismiss: 'Elvetés',
  lostAnnouncement: 'Megszakadt a kapcsolat a Starlink antennával',
  restoredAnnouncement: 'Helyreállt a kapcsolat a Starlink antennával',
  storeDiskFull: 'A lemez megtelt: a mérések nem kerülnek mentésre',
  storeReadOnly: 'Az adatbázis csak olvasható: a mérések nem kerülnek mentésre',
  storeIoError: 'A lemez hibát jelez: a mérések nem kerülnek mentésre',
  storeFailed: 'Az adatbázis nem fogad új adatokat: a mérések nem kerülnek mentésre',
  storeRecovered: 'A mérések mentése újra működik',
  notSaving: 'Nincs mentés',
};
