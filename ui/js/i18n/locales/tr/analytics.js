export default {
  title: 'Hataları daha hızlı düzeltmemize yardım edin',
  body: 'Bir şeyler ters giderse anonim çökme raporları sorunu hızla bulup düzeltmemize yardımcı olur. Hangi özelliklerin en önemli olduğunu anlamak için temel kullanım verileri de topluyoruz.',
  whatWeCollect: 'Topladıklarımız:',
  collectList: 'hata ayrıntılarıyla çökme raporları, uygulama sürümü, işletim sistemi ve anonim özellik kullanım sayıları. Telemetri değeri yok, Starlink verisi yok, kişisel bilgi yok.',
  closing: 'Bu, Quilm’in kalitesini ve güvenilirliğini herkes için doğrudan artırır. Neyin ters gittiğini ne kadar çok bilirsek o kadar hızlı düzeltebiliriz.',
  decline: 'Hayır, teşekkürler',
  accept: 'Olur',
  note: 'Bunu istediğiniz zaman Ayarlar’dan değiştirebilirsiniz',
};
