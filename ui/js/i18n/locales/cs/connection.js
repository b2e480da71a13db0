export default {
  lost: 'Spojení ztraceno — anténa offline',
  restored: 'Spojení obnoveno',
  diagnose: 'Diagnostika',
  dismiss: 'Zavřít',
  lostAnnouncement: 'Spojení s anténou Starlink bylo ztraceno',
  restoredAnnouncement: 'Spojení s anténou Starlink bylo obnoveno',
};
