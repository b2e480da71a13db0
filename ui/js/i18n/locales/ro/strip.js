export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Timp de funcționare',
  wan: 'WAN',
  public: 'Public',
  staleSeconds: 'Niciun răspuns de {{seconds}}s',
  staleMinutes: 'Niciun răspuns de {{minutes}}m',
};
