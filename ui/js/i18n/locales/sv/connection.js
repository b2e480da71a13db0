export default {
  lost: 'Anslutningen förlorad – parabolen offline',
  restored: 'Anslutningen återställd',
  diagnose: 'Diagnostisera',
  dismiss: 'Avfärda',
  lostAnnouncement: 'Anslutningen till Starlink-parabolen förlorades',
  restoredAnnouncement: 'Anslutningen till Starlink-parabolen återställdes',
  storeDiskFull: 'Disken är full: mätvärden sparas inte',
  storeReadOnly: 'Databasen är skrivskyddad: mätvärden sparas inte',
  storeIoError: 'Disken rapporterar ett fel: mätvärden sparas inte',
  storeFailed: 'Databasen tar inte emot nya data: mätvärden sparas inte',
  storeRecovered: 'Mätvärden sparas igen',
  notSaving: 'Sparar inte',
};
