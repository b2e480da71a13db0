export default {
  lost: 'Il-konnessjoni ntilfet — l-antenna offline',
  restored: 'Il-konnessjoni reġgħet ġiet',
  diagnose: 'Iddijanjostika',
  dismiss: 'Warrab',
  lostAnnouncement: 'Il-konnessjoni mal-antenna Starlink intilfet',
  restoredAnnouncement: 'Il-konnessjoni mal-antenna Starlink reġgħet ġiet',
  storeDiskFull: 'Id-diska hija mimlija: il-kejl mhux qed jiġi ssejvjat',
  storeReadOnly: 'Id-database hija għall-qari biss: il-kejl mhux qed jiġi ssejvjat',
  storeIoError: 'Id-diska qed tirrapporta żball: il-kejl mhux qed jiġi ssejvjat',
  storeFailed: 'Id-database mhix qed taċċetta data ġdida: il-kejl mhux qed jiġi ssejvjat',
  storeRecovered: 'Il-kejl qed jerġa’ jiġi ssejvjat',
  notSaving: 'Mhux qed jissejvja',
};
