export default {
  title: '안테나를 재부팅할까요?',
  message: 'Starlink 안테나가 다시 시작되며 약 2~3분 동안 오프라인 상태가 됩니다.',
  warningTitle: '활성 연결이 끊어집니다',
  warningBody: '네트워크의 모든 기기가 일시적으로 인터넷에 연결할 수 없게 됩니다.',
  cancel: '취소',
  confirm: '지금 재부팅',
  countdown: '{{seconds}} 후 재부팅…',
  rebooting: '재부팅 중…',
  sent: '재부팅 명령을 보냈습니다',
  restarting: '안테나 다시 시작 중…',
  failed: '재부팅 실패',
  close: '닫기',
};
