export default {
  lost: 'Samband rofið — loftnet ótengt',
  restored: 'Samband komið á aftur',
  diagnose: 'Greina',
  dismiss: 'Hunsa',
  lostAnnouncement: 'Samband við Starlink-loftnetið rofnaði',
  restoredAnnouncement: 'Samband við Starlink-loftnetið komið á aftur',
  storeDiskFull: 'Diskurinn er fullur: mælingar eru ekki vistaðar',
  storeReadOnly: 'Gagnagrunnurinn er skrifvarinn: mælingar eru ekki vistaðar',
  storeIoError: 'Diskurinn tilkynnir villu: mælingar eru ekki vistaðar',
  storeFailed: 'Gagnagrunnurinn tekur ekki við nýjum gögnum: mælingar eru ekki vistaðar',
  storeRecovered: 'Mælingar eru vistaðar aftur',
  notSaving: 'Vistar ekki',
};
