export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Oppetid',
  wan: 'WAN',
  public: 'Offentlig',
  staleSeconds: 'Intet svar i {{seconds}} s',
  staleMinutes: 'Intet svar i {{minutes}} min',
};
