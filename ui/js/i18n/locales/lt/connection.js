export default {
  lost: 'Ryšys nutrūko — antena atsijungusi',
  restored: 'Ryšys atkurtas',
  diagnose: 'Diagnozuoti',
  dismiss: 'Atmesti',
  lostAnnouncement: 'Ryšys su Starlink antena nutrūko',
  restoredAnnouncement: 'Ryšys su Starlink antena atkurtas',
  storeDiskFull: 'Diskas pilnas: matavimai neišsaugomi',
  storeReadOnly: 'Duomenų bazė tik skaitoma: matavimai neišsaugomi',
  storeIoError: 'Diskas praneša apie klaidą: matavimai neišsaugomi',
  storeFailed: 'Duomenų bazė nepriima naujų duomenų: matavimai neišsaugomi',
  storeRecovered: 'Matavimai vėl išsaugomi',
  notSaving: 'Neišsaugoma',
};
