export default {
  hardware: 'Hardver',
  software: 'Szoftver',
  uptime: 'Üzemidő',
  wan: 'WAN',
  public: 'Nyilvános',
  staleSeconds: '{{seconds}} mp óta nincs válasz',
  staleMinutes: '{{minutes}} perce nincs válasz',
};
