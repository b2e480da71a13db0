export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Attività',
  wan: 'WAN',
  public: 'Pubblico',
  staleSeconds: 'Nessuna risposta da {{seconds}} s',
  staleMinutes: 'Nessuna risposta da {{minutes}} min',
};
