export default {
  hardware: '하드웨어',
  software: '소프트웨어',
  uptime: '가동 시간',
  wan: 'WAN',
  public: '공인',
  staleSeconds: '{{seconds}}초 동안 응답 없음',
  staleMinutes: '{{minutes}}분 동안 응답 없음',
};
