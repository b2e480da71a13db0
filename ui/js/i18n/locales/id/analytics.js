export default {
  title: 'Bantu kami memperbaiki bug lebih cepat',
  body: 'Jika terjadi masalah, laporan crash anonim membantu kami menemukan dan memperbaikinya dengan cepat. Kami juga mengumpulkan data penggunaan dasar untuk memahami fitur mana yang paling penting.',
  whatWeCollect: 'Yang kami kumpulkan:',
  collectList: 'laporan crash beserta detail kesalahan, versi aplikasi, sistem operasi, dan jumlah penggunaan fitur secara anonim. Tanpa nilai telemetri, tanpa data Starlink, tanpa informasi pribadi.',
  closing: 'Ini secara langsung meningkatkan kualitas dan keandalan Quilm bagi semua orang. Semakin banyak yang kami ketahui tentang masalah yang terjadi, semakin cepat kami dapat memperbaikinya.',
  decline: 'Tidak, terima kasih',
  accept: 'Tidak masalah',
  note: 'Anda dapat mengubahnya kapan saja di Pengaturan',
};
