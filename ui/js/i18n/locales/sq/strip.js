export default {
  hardware: 'Harduer',
  software: 'Softuer',
  uptime: 'Koha në punë',
  wan: 'WAN',
  public: 'Publike',
};
