export default {
  title: 'Suportahan ang iyong dish',
  body: 'Regular na nagbabago ang firmware ng Starlink. Magbahagi ng anonymous na impormasyon tungkol sa firmware at hardware para makasabay ang Quilm Telemetry sa mga update ng modelo ng iyong dish.',
  whatWeCollect: 'Ang kinokolekta namin:',
  collectList: 'rebisyon ng hardware, bersyon ng firmware, country code, at ang mga anonymous na setting ng firmware na inilalantad ng iyong dish. Walang lokasyon, walang personal na data.',
  closing: 'Dahil dito, mas mabilis kaming makakapaglabas ng mga update at matitiyak na patuloy na ganap na sinusuportahan ang iyong dish habang pinapaunlad ng Starlink ang hardware at software nito.',
  decline: 'Huwag na lang',
  accept: 'Sige',
  note: 'Puwede mo itong baguhin anumang oras sa Mga setting',
};
