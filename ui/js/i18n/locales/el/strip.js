export default {
  hardware: 'Υλικό',
  software: 'Λογισμικό',
  uptime: 'Χρόνος λειτουργίας',
  wan: 'WAN',
  public: 'Δημόσια',
  staleSeconds: 'Καμία απάντηση για {{seconds}} δευτ.',
  staleMinutes: 'Καμία απάντηση για {{minutes}} λεπ.',
};
