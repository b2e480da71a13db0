export default {
  title: 'Bantu kami membaiki pepijat dengan lebih pantas',
  body: 'Jika berlaku masalah, laporan ranap tanpa nama membantu kami mencari dan membaikinya dengan cepat. Kami juga mengumpul data penggunaan asas untuk memahami ciri yang paling penting.',
  whatWeCollect: 'Apa yang kami kumpul:',
  collectList: 'laporan ranap dengan butiran ralat, versi aplikasi, sistem pengendalian dan kiraan penggunaan ciri tanpa nama. Tiada nilai telemetri, tiada data Starlink, tiada maklumat peribadi.',
  closing: 'Ini meningkatkan kualiti dan kebolehpercayaan Quilm secara langsung untuk semua orang. Lebih banyak kami tahu tentang masalah yang berlaku, lebih cepat kami dapat membaikinya.',
  decline: 'Tidak, terima kasih',
  accept: 'Baiklah',
  note: 'Anda boleh menukar ini pada bila-bila masa dalam Tetapan',
};
