export default {
  hardware: 'Perkakasan',
  software: 'Perisian',
  uptime: 'Masa hidup',
  wan: 'WAN',
  public: 'Awam',
  staleSeconds: 'Tiada jawapan selama {{seconds}}s',
  staleMinutes: 'Tiada jawapan selama {{minutes}}m',
};
