export default {
  lost: 'Il-konnessjoni ntilfet — l-antenna offline',
  restored: 'Il-konnessjoni reġgħet ġiet',
  diagnose: 'Iddijanjostika',
  dismiss: 'Warrab',
  lostAnnouncement: 'Il-konnessjoni mal-antenna Starlink intilfet',
  restoredAnnouncement: 'Il-konnessjoni mal-antenna Starlink reġgħet ġiet',
};
