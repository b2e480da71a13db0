export default {
  lost: 'Lidhja humbi — antena jashtë linje',
  restored: 'Lidhja u rikthye',
  diagnose: 'Diagnostiko',
  dismiss: 'Hiq',
  lostAnnouncement: 'Lidhja me antenën Starlink humbi',
  restoredAnnouncement: 'Lidhja me antenën Starlink u rikthye',
};
