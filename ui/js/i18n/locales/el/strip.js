export default {
  hardware: 'Υλικό',
  software: 'Λογισμικό',
  uptime: 'Χρόνος λειτουργίας',
  wan: 'WAN',
  public: 'Δημόσια',
};
