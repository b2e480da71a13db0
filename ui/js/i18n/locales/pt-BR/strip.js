export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Tempo ativo',
  wan: 'WAN',
  public: 'Público',
  staleSeconds: 'Sem resposta há {{seconds}}s',
  staleMinutes: 'Sem resposta há {{minutes}}min',
};
