export default {
  hardware: 'ハードウェア',
  software: 'ソフトウェア',
  uptime: '稼働時間',
  wan: 'WAN',
  public: 'パブリック',
  staleSeconds: '{{seconds}} 秒間応答なし',
  staleMinutes: '{{minutes}} 分間応答なし',
};
