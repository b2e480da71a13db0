export default {
  lost: 'Savienojums zaudēts – antena bezsaistē',
  restored: 'Savienojums atjaunots',
  diagnose: 'Diagnosticēt',
  dismiss: 'Nerādīt',
  lostAnnouncement: 'Savienojums ar Starlink antenu zaudēts',
  restoredAnnouncement: 'Savienojums ar Starlink antenu atjaunots',
  storeDiskFull: 'Disks ir pilns: mērījumi netiek saglabāti',
  storeReadOnly: 'Datubāze ir tikai lasāma: mērījumi netiek saglabāti',
  storeIoError: 'Disks ziņo par kļūdu: mērījumi netiek saglabāti',
  storeFailed: 'Datubāze nepieņem jaunus datus: mērījumi netiek saglabāti',
  storeRecovered: 'Mērījumi atkal tiek saglabāti',
  notSaving: 'Nesaglabā',
};
