export default {
  hardware: 'Maskinvara',
  software: 'Programvara',
  uptime: 'Drifttid',
  wan: 'WAN',
  public: 'Offentlig',
  staleSeconds: 'Inget svar på {{seconds}} s',
  staleMinutes: 'Inget svar på {{minutes}} min',
};
