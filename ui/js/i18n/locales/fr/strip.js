export default {
  hardware: 'Matériel',
  software: 'Logiciel',
  uptime: 'Disponibilité',
  wan: 'WAN',
  public: 'Publique',
};
