export default {
  hardware: 'ฮาร์ดแวร์',
  software: 'ซอฟต์แวร์',
  uptime: 'เวลาทำงาน',
  wan: 'WAN',
  public: 'สาธารณะ',
};
