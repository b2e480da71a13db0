export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Tempo ativo',
  wan: 'WAN',
  public: 'Público',
};
