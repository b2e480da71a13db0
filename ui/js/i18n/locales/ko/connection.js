export default {
  lost: '연결 끊김 — 안테나 오프라인',
  restored: '연결 복구됨',
  diagnose: '진단',
  dismiss: '닫기',
  lostAnnouncement: 'Starlink 안테나와의 연결이 끊어졌습니다',
  restoredAnnouncement: 'Starlink 안테나와의 연결이 복구되었습니다',
  storeDiskFull: '디스크가 가득 찼습니다: 측정값이 저장되지 않습니다',
  storeReadOnly: '데이터베이스가 읽기 전용입니다: 측정값이 저장되지 않습니다',
  storeIoError: '디스크에서 오류를 보고했습니다: 측정값이 저장되지 않습니다',
  storeFailed: '데이터베이스가 새 데이터를 받지 않습니다: 측정값이 저장되지 않습니다',
  storeRecovered: '측정값이 다시 저장됩니다',
  notSaving: '저장 안 됨',
};
