export default {
  saved: 'Ekran görüntüsü İndirilenler klasörüne kaydedildi: {{filename}}',
  failed: 'Ekran görüntüsü alınamadı',
};
