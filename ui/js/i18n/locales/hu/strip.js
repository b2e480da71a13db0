export default {
  hardware: 'Hardver',
  software: 'Szoftver',
  uptime: 'Üzemidő',
  wan: 'WAN',
  public: 'Nyilvános',
};
