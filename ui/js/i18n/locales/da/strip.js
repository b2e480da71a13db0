export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Oppetid',
  wan: 'WAN',
  public: 'Offentlig',
};
