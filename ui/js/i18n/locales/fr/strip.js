export default {
  hardware: 'Matériel',
  software: 'Logiciel',
  uptime: 'Disponibilité',
  wan: 'WAN',
  public: 'Publique',
  staleSeconds: 'Aucune réponse depuis {{seconds}} s',
  staleMinutes: 'Aucune réponse depuis {{minutes}} min',
};
