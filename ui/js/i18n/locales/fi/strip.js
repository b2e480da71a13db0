export default {
  hardware: 'Laitteisto',
  software: 'Ohjelmisto',
  uptime: 'Käyttöaika',
  wan: 'WAN',
  public: 'Julkinen',
};
