export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Uptime',
  wan: 'WAN',
  public: 'Public',
  staleSeconds: 'No answer for {{seconds}} s',
  staleMinutes: 'No answer for {{minutes}} min',
};
