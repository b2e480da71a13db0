export default {
  lost: 'Conexiune pierdută — antenă offline',
  restored: 'Conexiune restabilită',
  diagnose: 'Diagnosticare',
  dismiss: 'Respinge',
  lostAnnouncement: 'Conexiunea cu antena Starlink s-a pierdut',
  restoredAnnouncement: 'Conexiunea cu antena Starlink a fost restabilită',
  storeDiskFull: 'Discul este plin: măsurătorile nu sunt salvate',
  storeReadOnly: 'Baza de date este doar în citire: măsurătorile nu sunt salvate',
  storeIoError: 'Discul raportează o eroare: măsurătorile nu sunt salvate',
  storeFailed: 'Baza de date refuză date noi: măsurătorile nu sunt salvate',
  storeRecovered: 'Măsurătorile sunt salvate din nou',
  notSaving: 'Nu salvează',
};
