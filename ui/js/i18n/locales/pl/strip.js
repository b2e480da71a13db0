export default {
  hardware: 'Sprzęt',
  software: 'Oprogramowanie',
  uptime: 'Czas pracy',
  wan: 'WAN',
  public: 'Publiczny',
};
