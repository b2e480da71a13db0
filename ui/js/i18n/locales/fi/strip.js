export default {
  hardware: 'Laitteisto',
  software: 'Ohjelmisto',
  uptime: 'Käyttöaika',
  wan: 'WAN',
  public: 'Julkinen',
  staleSeconds: 'Ei vastausta {{seconds}} s',
  staleMinutes: 'Ei vastausta {{minutes}} min',
};
