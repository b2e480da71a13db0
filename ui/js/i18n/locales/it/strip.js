export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Attività',
  wan: 'WAN',
  public: 'Pubblico',
};
