export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Laufzeit',
  wan: 'WAN',
  public: 'Öffentlich',
};
