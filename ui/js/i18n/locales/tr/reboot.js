export default {
  title: 'Anten yeniden başlatılsın mı?',
  message: 'Starlink anteniniz yeniden başlatılacak ve yaklaşık 2-3 dakika çevrimdışı kalacak.',
  warningTitle: 'Etkin bağlantılar kesilecek',
  warningBody: 'Ağınızdaki tüm cihazlar geçici olarak internet erişimini kaybedecek.',
  cancel: 'İptal',
  confirm: 'Şimdi yeniden başlat',
  countdown: '{{seconds}} içinde yeniden başlatılıyor…',
  rebooting: 'Yeniden başlatılıyor…',
  sent: 'Yeniden başlatma komutu gönderildi',
  restarting: 'Anten yeniden başlatılıyor…',
  failed: 'Yeniden başlatma başarısız',
  close: 'Kapat',
};
