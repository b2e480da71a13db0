export default {
  hardware: 'Sprzęt',
  software: 'Oprogramowanie',
  uptime: 'Czas pracy',
  wan: 'WAN',
  public: 'Publiczny',
  staleSeconds: 'Brak odpowiedzi od {{seconds}} s',
  staleMinutes: 'Brak odpowiedzi od {{minutes}} min',
};
