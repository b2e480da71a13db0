export default {
  lost: 'Spojenie prerušené – anténa je offline',
  restored: 'Spojenie obnovené',
  diagnose: 'Diagnostikovať',
  dismiss: 'Zavrieť',
  lostAnnouncement: 'Spojenie s anténou Starlink sa prerušilo',
  restoredAnnouncement: 'Spojenie s anténou Starlink sa obnovilo',
};
