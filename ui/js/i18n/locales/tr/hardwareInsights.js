export default {
  title: 'Anteninizi destekleyin',
  body: 'Starlink donanım yazılımı düzenli olarak değişir. Quilm Telemetry’nin anten modelinizin güncellemelerine ayak uydurabilmesi için anonim donanım yazılımı ve donanım bilgilerini paylaşın.',
  whatWeCollect: 'Topladıklarımız:',
  collectList: 'donanım revizyonu, donanım yazılımı sürümü, ülke kodu ve anteninizin sunduğu anonim donanım yazılımı ayarları. Konum yok, kişisel veri yok.',
  closing: 'Bu sayede güncellemeleri daha hızlı yayımlayabilir ve Starlink donanımını ve yazılımını geliştirdikçe anteninizin tam olarak desteklenmeye devam etmesini sağlayabiliriz.',
  decline: 'Hayır, teşekkürler',
  accept: 'Olur',
  note: 'Bunu istediğiniz zaman Ayarlar’dan değiştirebilirsiniz',
};
