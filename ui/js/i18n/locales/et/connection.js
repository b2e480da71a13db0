export default {
  lost: 'Ühendus katkes — antenn on võrguühenduseta',
  restored: 'Ühendus taastati',
  diagnose: 'Diagnoosi',
  dismiss: 'Loobu',
  lostAnnouncement: 'Ühendus Starlinki antenniga katkes',
  restoredAnnouncement: 'Ühendus Starlinki antenniga taastati',
  storeDiskFull: 'Ketas on täis: mõõtmisi ei salvestata',
  storeReadOnly: 'Andmebaas on kirjutuskaitstud: mõõtmisi ei salvestata',
  storeIoError: 'Ketas teatab veast: mõõtmisi ei salvestata',
  storeFailed: 'Andmebaas ei võta uusi andmeid vastu: mõõtmisi ei salvestata',
  storeRecovered: 'Mõõtmisi salvestatakse jälle',
  notSaving: 'Ei salvesta',
};
