export default {
  hardware: 'Maskinvare',
  software: 'Programvare',
  uptime: 'Oppetid',
  wan: 'WAN',
  public: 'Offentlig',
};
