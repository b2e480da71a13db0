export default {
  hardware: 'ฮาร์ดแวร์',
  software: 'ซอฟต์แวร์',
  uptime: 'เวลาทำงาน',
  wan: 'WAN',
  public: 'สาธารณะ',
  staleSeconds: 'ไม่มีการตอบกลับ {{seconds}} วินาที',
  staleMinutes: 'ไม่มีการตอบกลับ {{minutes}} นาที',
};
