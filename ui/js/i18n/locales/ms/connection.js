export default {
  lost: 'Sambungan terputus — piring di luar talian',
  restored: 'Sambungan dipulihkan',
  diagnose: 'Diagnos',
  dismiss: 'Ketepikan',
  lostAnnouncement: 'Sambungan ke piring Starlink terputus',
  restoredAnnouncement: 'Sambungan ke piring Starlink dipulihkan',
  storeDiskFull: 'Cakera penuh: ukuran tidak disimpan',
  storeReadOnly: 'Pangkalan data baca sahaja: ukuran tidak disimpan',
  storeIoError: 'Cakera melaporkan ralat: ukuran tidak disimpan',
  storeFailed: 'Pangkalan data menolak data baharu: ukuran tidak disimpan',
  storeRecovered: 'Ukuran disimpan semula',
  notSaving: 'Tidak menyimpan',
};
