export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Timp de funcționare',
  wan: 'WAN',
  public: 'Public',
};
