export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Laufzeit',
  wan: 'WAN',
  public: 'Öffentlich',
  staleSeconds: 'Seit {{seconds}} s keine Antwort',
  staleMinutes: 'Seit {{minutes}} Min. keine Antwort',
};
