export default {
  title: 'But semula piring?',
  message: 'Piring Starlink anda akan dimulakan semula dan berada di luar talian selama kira-kira 2-3 minit.',
  warningTitle: 'Sambungan aktif akan terputus',
  warningBody: 'Semua peranti pada rangkaian anda akan kehilangan akses internet buat sementara waktu.',
  cancel: 'Batal',
  confirm: 'But semula sekarang',
  countdown: 'But semula dalam {{seconds}}…',
  rebooting: 'Sedang but semula…',
  sent: 'Arahan but semula dihantar',
  restarting: 'Piring sedang dimulakan semula…',
  failed: 'But semula gagal',
  close: 'Tutup',
};
