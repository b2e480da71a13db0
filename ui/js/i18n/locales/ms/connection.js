export default {
  lost: 'Sambungan terputus — piring di luar talian',
  restored: 'Sambungan dipulihkan',
  diagnose: 'Diagnos',
  dismiss: 'Ketepikan',
  lostAnnouncement: 'Sambungan ke piring Starlink terputus',
  restoredAnnouncement: 'Sambungan ke piring Starlink dipulihkan',
};
