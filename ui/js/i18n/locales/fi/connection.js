export default {
  lost: 'Yhteys katkesi – antenni ei ole yhteydessä',
  restored: 'Yhteys palautui',
  diagnose: 'Selvitä vika',
  dismiss: 'Ohita',
  lostAnnouncement: 'Yhteys Starlink-antenniin katkesi',
  restoredAnnouncement: 'Yhteys Starlink-antenniin palautui',
  storeDiskFull: 'Levy on täynnä: mittauksia ei tallenneta',
  storeReadOnly: 'Tietokanta on vain luku -tilassa: mittauksia ei tallenneta',
  storeIoError: 'Levy ilmoittaa virheestä: mittauksia ei tallenneta',
  storeFailed: 'Tietokanta ei ota vastaan uusia tietoja: mittauksia ei tallenneta',
  storeRecovered: 'Mittauksia tallennetaan taas',
  notSaving: 'Ei tallenna',
};
