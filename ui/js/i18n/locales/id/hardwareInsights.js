export default {
  title: 'Dukung antena Anda',
  body: 'Firmware Starlink berubah secara berkala. Bagikan informasi firmware dan perangkat keras secara anonim agar Quilm Telemetry dapat mengikuti pembaruan untuk model antena Anda.',
  whatWeCollect: 'Yang kami kumpulkan:',
  collectList: 'revisi perangkat keras, versi firmware, kode negara, dan pengaturan firmware anonim yang diekspos antena Anda. Tanpa lokasi, tanpa data pribadi.',
  closing: 'Hal ini memungkinkan kami merilis pembaruan lebih cepat dan memastikan antena Anda tetap didukung sepenuhnya seiring Starlink mengembangkan perangkat keras dan perangkat lunaknya.',
  decline: 'Tidak, terima kasih',
  accept: 'Tidak masalah',
  note: 'Anda dapat mengubahnya kapan saja di Pengaturan',
};
