export default {
  hardware: 'Riistvara',
  software: 'Tarkvara',
  uptime: 'Tööaeg',
  wan: 'WAN',
  public: 'Avalik',
  staleSeconds: 'Vastust pole {{seconds}} s',
  staleMinutes: 'Vastust pole {{minutes}} min',
};
