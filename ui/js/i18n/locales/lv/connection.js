export default {
  lost: 'Savienojums zaudēts – antena bezsaistē',
  restored: 'Savienojums atjaunots',
  diagnose: 'Diagnosticēt',
  dismiss: 'Nerādīt',
  lostAnnouncement: 'Savienojums ar Starlink antenu zaudēts',
  restoredAnnouncement: 'Savienojums ar Starlink antenu atjaunots',
};
