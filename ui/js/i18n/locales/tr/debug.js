export default {
  tabsLabel: 'Hata ayıklama bölümleri',
  tabs: {
    telemetry: 'Ham telemetri',
    log: 'Etkinlik günlüğü',
    network: 'Ağ',
  },
  raw: {
    sourceLabel: 'Kaynak',
    noData: 'Veri yok',
  },
  log: {
    count_one: '{{count}} kayıt',
    count_other: '{{count}} kayıt',
    clear: 'Temizle',
    copied: 'Günlük panoya kopyalandı',
    copyFailed: 'Günlük kopyalanamadı',
    cleared: 'Günlükler temizlendi',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Teşhisi çalıştır',
    running: 'Çalışıyor…',
    pending: 'Bekliyor',
    reachable: 'Erişilebilir',
    unreachable: 'Erişilemiyor',
    route: 'Yol',
    system: 'Bu bilgisayar',
    bind: 'Arabirime bağlama',
    vpn: 'VPN',
    interfaces: 'Arabirimler',
    hintsTitle: 'Bulgular',
    bindEnabled: 'Etkin ({{iface}})',
    bindDisabled: 'Devre dışı',
    vpnDetected: 'VPN algılandı',
    noVpn: 'VPN algılanmadı',
    noIssues: 'Sorun algılanmadı',
  },
  hints: {
    neitherReachable:
      'Ne antene ne de yönlendiriciye erişilebiliyor. Cihazınızın Starlink Wi-Fi ağına bağlı olduğunu kontrol edin.',
    vpnTunnel:
      'Antene giden trafik bir VPN tünelinden geçiyor. Starlink trafiğinin VPN’i atlaması için Ayarlar → Ağ bölümünde arabirime bağlamayı etkinleştirin.',
    dishUnreachable: 'Yönlendiriciye erişilebiliyor ancak antene erişilemiyor. Anten yeniden başlatılıyor veya geçici olarak kullanılamıyor olabilir.',
    routerUnreachable:
      'Antene erişilebiliyor ancak yönlendiriciye erişilemiyor. macOS’te geliştirme sürümü Yerel Ağ iznine ihtiyaç duyabilir – Sistem Ayarları → Gizlilik ve Güvenlik → Yerel Ağ bölümünü kontrol edin.',
    macLocalNetwork:
      'macOS’te Quilm’in Sistem Ayarları → Gizlilik ve Güvenlik → Yerel Ağ bölümünde Yerel Ağ iznine sahip olduğundan emin olun.',
  },
};
