export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Ħin attiv',
  wan: 'WAN',
  public: 'Pubbliku',
  staleSeconds: 'L-ebda tweġiba għal {{seconds}} s',
  staleMinutes: 'L-ebda tweġiba għal {{minutes}} min',
};
