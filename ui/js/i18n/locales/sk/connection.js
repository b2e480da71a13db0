export default {
  lost: 'Spojenie prerušené – anténa je offline',
  restored: 'Spojenie obnovené',
  diagnose: 'Diagnostikovať',
  dismiss: 'Zavrieť',
  lostAnnouncement: 'Spojenie s anténou Starlink sa prerušilo',
  restoredAnnouncement: 'Spojenie s anténou Starlink sa obnovilo',
  storeDiskFull: 'Disk je plný: merania sa neukladajú',
  storeReadOnly: 'Databáza je len na čítanie: merania sa neukladajú',
  storeIoError: 'Disk hlási chybu: merania sa neukladajú',
  storeFailed: 'Databáza neprijíma nové údaje: merania sa neukladajú',
  storeRecovered: 'Merania sa opäť ukladajú',
  notSaving: 'Neukladá sa',
};
