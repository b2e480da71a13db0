export default {
  hardware: 'Perangkat keras',
  software: 'Perangkat lunak',
  uptime: 'Waktu aktif',
  wan: 'WAN',
  public: 'Publik',
  staleSeconds: 'Tidak ada jawaban selama {{seconds}} dtk',
  staleMinutes: 'Tidak ada jawaban selama {{minutes}} mnt',
};
