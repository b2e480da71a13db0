export default {
  lost: 'Koneksi terputus – antena offline',
  restored: 'Koneksi pulih',
  diagnose: 'Diagnosis',
  dismiss: 'Tutup',
  lostAnnouncement: 'Koneksi ke antena Starlink terputus',
  restoredAnnouncement: 'Koneksi ke antena Starlink pulih',
};
