export default {
  hardware: 'ハードウェア',
  software: 'ソフトウェア',
  uptime: '稼働時間',
  wan: 'WAN',
  public: 'パブリック',
};
