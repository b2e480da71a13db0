export default {
  hardware: 'Hardware',
  software: 'Software',
  uptime: 'Ħin attiv',
  wan: 'WAN',
  public: 'Pubbliku',
};
