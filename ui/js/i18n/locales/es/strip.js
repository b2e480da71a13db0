export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Tiempo activo',
  wan: 'WAN',
  public: 'Pública',
};
