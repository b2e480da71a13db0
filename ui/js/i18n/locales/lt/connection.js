export default {
  lost: 'Ryšys nutrūko — antena atsijungusi',
  restored: 'Ryšys atkurtas',
  diagnose: 'Diagnozuoti',
  dismiss: 'Atmesti',
  lostAnnouncement: 'Ryšys su Starlink antena nutrūko',
  restoredAnnouncement: 'Ryšys su Starlink antena atkurtas',
};
