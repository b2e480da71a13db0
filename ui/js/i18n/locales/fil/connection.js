export default {
  lost: 'Nawala ang koneksyon — offline ang dish',
  restored: 'Naibalik ang koneksyon',
  diagnose: 'I-diagnose',
  dismiss: 'I-dismiss',
  lostAnnouncement: 'Nawala ang koneksyon sa Starlink dish',
  restoredAnnouncement: 'Naibalik ang koneksyon sa Starlink dish',
  storeDiskFull: 'Puno na ang disk: hindi nase-save ang mga sukat',
  storeReadOnly: 'Read-only ang database: hindi nase-save ang mga sukat',
  storeIoError: 'May iniulat na error ang disk: hindi nase-save ang mga sukat',
  storeFailed: 'Hindi tumatanggap ng bagong data ang database: hindi nase-save ang mga sukat',
  storeRecovered: 'Nase-save na ulit ang mga sukat',
  notSaving: 'Hindi nagse-save',
};
