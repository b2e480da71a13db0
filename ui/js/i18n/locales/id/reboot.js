export default {
  title: 'Mulai ulang antena?',
  message: 'Antena Starlink Anda akan dimulai ulang dan offline selama sekitar 2–3 menit.',
  warningTitle: 'Koneksi aktif akan terputus',
  warningBody: 'Semua perangkat di jaringan Anda akan kehilangan akses internet sementara.',
  cancel: 'Batal',
  confirm: 'Mulai ulang sekarang',
  countdown: 'Memulai ulang dalam {{seconds}}…',
  rebooting: 'Memulai ulang…',
  sent: 'Perintah mulai ulang terkirim',
  restarting: 'Antena sedang dimulai ulang…',
  failed: 'Mulai ulang gagal',
  close: 'Tutup',
};
