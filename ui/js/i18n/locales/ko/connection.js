export default {
  lost: '연결 끊김 — 안테나 오프라인',
  restored: '연결 복구됨',
  diagnose: '진단',
  dismiss: '닫기',
  lostAnnouncement: 'Starlink 안테나와의 연결이 끊어졌습니다',
  restoredAnnouncement: 'Starlink 안테나와의 연결이 복구되었습니다',
};
