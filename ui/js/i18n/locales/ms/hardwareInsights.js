export default {
  title: 'Sokong piring anda',
  body: 'Perisian tegar Starlink berubah dengan kerap. Kongsi maklumat perisian tegar dan perkakasan tanpa nama supaya Quilm Telemetry dapat mengikuti kemas kini untuk model piring anda.',
  whatWeCollect: 'Apa yang kami kumpul:',
  collectList: 'semakan perkakasan, versi perisian tegar, kod negara dan tetapan perisian tegar tanpa nama yang didedahkan oleh piring anda. Tiada lokasi, tiada data peribadi.',
  closing: 'Ini membolehkan kami menghantar kemas kini dengan lebih pantas dan memastikan piring anda kekal disokong sepenuhnya ketika Starlink membangunkan perkakasan dan perisiannya.',
  decline: 'Tidak, terima kasih',
  accept: 'Baiklah',
  note: 'Anda boleh menukar ini pada bila-bila masa dalam Tetapan',
};
