export default {
  lost: 'Koneksi terputus – antena offline',
  restored: 'Koneksi pulih',
  diagnose: 'Diagnosis',
  dismiss: 'Tutup',
  lostAnnouncement: 'Koneksi ke antena Starlink terputus',
  restoredAnnouncement: 'Koneksi ke antena Starlink pulih',
  storeDiskFull: 'Disk penuh: pengukuran tidak disimpan',
  storeReadOnly: 'Basis data hanya-baca: pengukuran tidak disimpan',
  storeIoError: 'Disk melaporkan kesalahan: pengukuran tidak disimpan',
  storeFailed: 'Basis data menolak data baru: pengukuran tidak disimpan',
  storeRecovered: 'Pengukuran kembali disimpan',
  notSaving: 'Tidak menyimpan',
};
