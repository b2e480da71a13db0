export default {
  lost: 'Ühendus katkes — antenn on võrguühenduseta',
  restored: 'Ühendus taastati',
  diagnose: 'Diagnoosi',
  dismiss: 'Loobu',
  lostAnnouncement: 'Ühendus Starlinki antenniga katkes',
  restoredAnnouncement: 'Ühendus Starlinki antenniga taastati',
};
