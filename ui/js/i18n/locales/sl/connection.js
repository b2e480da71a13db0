export default {
  lost: 'Povezava prekinjena — antena ni povezana',
  restored: 'Povezava obnovljena',
  diagnose: 'Diagnosticiraj',
  dismiss: 'Opusti',
  lostAnnouncement: 'Povezava z anteno Starlink je prekinjena',
  restoredAnnouncement: 'Povezava z anteno Starlink je obnovljena',
};
