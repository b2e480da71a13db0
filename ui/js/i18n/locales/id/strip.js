export default {
  hardware: 'Perangkat keras',
  software: 'Perangkat lunak',
  uptime: 'Waktu aktif',
  wan: 'WAN',
  public: 'Publik',
};
