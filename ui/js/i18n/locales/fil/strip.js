export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Uptime',
  wan: 'WAN',
  public: 'Pampubliko',
};
