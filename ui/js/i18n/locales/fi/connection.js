export default {
  lost: 'Yhteys katkesi – antenni ei ole yhteydessä',
  restored: 'Yhteys palautui',
  diagnose: 'Selvitä vika',
  dismiss: 'Ohita',
  lostAnnouncement: 'Yhteys Starlink-antenniin katkesi',
  restoredAnnouncement: 'Yhteys Starlink-antenniin palautui',
};
