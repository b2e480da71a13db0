export default {
  lost: 'Spojení ztraceno — anténa offline',
  restored: 'Spojení obnoveno',
  diagnose: 'Diagnostika',
  dismiss: 'Zavřít',
  lostAnnouncement: 'Spojení s anténou Starlink bylo ztraceno',
  restoredAnnouncement: 'Spojení s anténou Starlink bylo obnoveno',
  storeDiskFull: 'Disk je plný: měření se neukládají',
  storeReadOnly: 'Databáze je jen pro čtení: měření se neukládají',
  storeIoError: 'Disk hlásí chybu: měření se neukládají',
  storeFailed: 'Databáze nepřijímá nová data: měření se neukládají',
  storeRecovered: 'Měření se opět ukládají',
  notSaving: 'Neukládá se',
};
