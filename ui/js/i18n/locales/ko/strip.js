export default {
  hardware: '하드웨어',
  software: '소프트웨어',
  uptime: '가동 시간',
  wan: 'WAN',
  public: '공인',
};
