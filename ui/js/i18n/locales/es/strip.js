export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Tiempo activo',
  wan: 'WAN',
  public: 'Pública',
  staleSeconds: 'Sin respuesta desde hace {{seconds}} s',
  staleMinutes: 'Sin respuesta desde hace {{minutes}} min',
};
