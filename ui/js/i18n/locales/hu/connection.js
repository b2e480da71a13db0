export default {
  lost: 'Megszakadt a kapcsolat — az antenna offline',
  restored: 'A kapcsolat helyreállt',
  diagnose: 'Diagnosztika',
  dismiss: 'Elvetés',
  lostAnnouncement: 'Megszakadt a kapcsolat a Starlink antennával',
  restoredAnnouncement: 'Helyreállt a kapcsolat a Starlink antennával',
};
