export default {
  hardware: 'Maskinvara',
  software: 'Programvara',
  uptime: 'Drifttid',
  wan: 'WAN',
  public: 'Offentlig',
};
