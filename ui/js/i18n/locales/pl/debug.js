export default {
  tabsLabel: 'Sekcje debugowania',
  tabs: {
    telemetry: 'Surowa telemetria',
    log: 'Dziennik aktywności',
    network: 'Sieć',
  },
  raw: {
    sourceLabel: 'Źródło',
    noData: 'Brak danych',
  },
  log: {
    count_one: '{{count}} wpis',
    count_few: '{{count}} wpisy',
    count_many: '{{count}} wpisów',
    count_other: '{{count}} wpisu',
    clear: 'Wyczyść',
    copied: 'Dziennik skopiowano do schowka',
    copyFailed: 'Nie udało się skopiować dziennika',
    cleared: 'Dziennik wyczyszczony',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: 'Uruchom diagnostykę',
    running: 'Trwa…',
    pending: 'Oczekuje',
    reachable: 'Osiągalny',
    unreachable: 'Nieosiągalny',
    route: 'Trasa',
    system: 'Ten komputer',
    bind: 'Powiązanie z interfejsem',
    vpn: 'VPN',
    interfaces: 'Interfejsy',
    hintsTitle: 'Ustalenia',
    bindEnabled: 'Włączone ({{iface}})',
    bindDisabled: 'Wyłączone',
    vpnDetected: 'Wykryto VPN',
    noVpn: 'Nie wykryto VPN',
    noIssues: 'Nie wykryto problemów',
  },
  hints: {
    neitherReachable:
      'Ani antena, ani router nie są osiągalne. Sprawdź, czy urządzenie jest połączone z siecią Wi-Fi Starlink.',
    vpnTunnel:
      'Ruch do anteny przechodzi przez tunel VPN. Włącz powiązanie z interfejsem w Ustawienia → Sieć, aby ominąć VPN dla ruchu Starlink.',
    dishUnreachable: 'Router jest osiągalny, ale antena nie. Może się ponownie uruchamiać lub być chwilowo niedostępna.',
    routerUnreachable:
      'Antena jest osiągalna, ale router nie. W macOS wersja deweloperska może wymagać uprawnienia Sieć lokalna — sprawdź Ustawienia systemowe → Prywatność i ochrona → Sieć lokalna.',
    macLocalNetwork:
      'W macOS upewnij się, że Quilm ma uprawnienie Sieć lokalna w Ustawienia systemowe → Prywatność i ochrona → Sieć lokalna.',
  },
};
