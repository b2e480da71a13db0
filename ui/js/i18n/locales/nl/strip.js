export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Uptime',
  wan: 'WAN',
  public: 'Publiek',
  staleSeconds: 'Al {{seconds}} s geen antwoord',
  staleMinutes: 'Al {{minutes}} min geen antwoord',
};
