export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Uptime',
  wan: 'WAN',
  public: 'Pampubliko',
  staleSeconds: 'Walang sagot sa loob ng {{seconds}}s',
  staleMinutes: 'Walang sagot sa loob ng {{minutes}}m',
};
