export default {
  hardware: 'Maskinvare',
  software: 'Programvare',
  uptime: 'Oppetid',
  wan: 'WAN',
  public: 'Offentlig',
  staleSeconds: 'Ikke svar på {{seconds}} s',
  staleMinutes: 'Ikke svar på {{minutes}} min',
};
