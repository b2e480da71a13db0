export default {
  hardware: 'Harduer',
  software: 'Softuer',
  uptime: 'Koha në punë',
  wan: 'WAN',
  public: 'Publike',
  staleSeconds: 'Asnjë përgjigje prej {{seconds}} s',
  staleMinutes: 'Asnjë përgjigje prej {{minutes}} min',
};
