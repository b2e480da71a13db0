export default {
  tabsLabel: '디버그 섹션',
  tabs: {
    telemetry: '원시 원격 측정',
    log: '활동 로그',
    network: '네트워크',
  },
  raw: {
    sourceLabel: '소스',
    noData: '데이터 없음',
  },
  log: {
    count_other: '항목 {{count}}개',
    clear: '지우기',
    copied: '로그를 클립보드에 복사했습니다',
    copyFailed: '로그를 복사하지 못했습니다',
    cleared: '로그를 지웠습니다',
  },
  networkGrpc: 'gRPC :{{port}}',
  network: {
    run: '진단 실행',
    running: '실행 중…',
    pending: '대기 중',
    reachable: '연결 가능',
    unreachable: '연결 불가',
    route: '경로',
    system: '이 컴퓨터',
    bind: '인터페이스 바인딩',
    vpn: 'VPN',
    interfaces: '인터페이스',
    hintsTitle: '진단 결과',
    bindEnabled: '사용({{iface}})',
    bindDisabled: '사용 안 함',
    vpnDetected: 'VPN 감지됨',
    noVpn: 'VPN 감지되지 않음',
    noIssues: '문제가 감지되지 않았습니다',
  },
  hints: {
    neitherReachable:
      '안테나와 라우터 모두에 연결할 수 없습니다. 기기가 Starlink Wi-Fi 네트워크에 연결되어 있는지 확인하세요.',
    vpnTunnel:
      '안테나로 가는 트래픽이 VPN 터널을 통해 라우팅되고 있습니다. 설정 → 네트워크에서 인터페이스 바인딩을 켜서 Starlink 트래픽이 VPN을 우회하도록 하세요.',
    dishUnreachable: '라우터에는 연결할 수 있지만 안테나에는 연결할 수 없습니다. 재부팅 중이거나 일시적으로 사용할 수 없는 상태일 수 있습니다.',
    routerUnreachable:
      '안테나에는 연결할 수 있지만 라우터에는 연결할 수 없습니다. macOS에서는 개발용 바이너리에 로컬 네트워크 권한이 필요할 수 있습니다 — 시스템 설정 → 개인정보 보호 및 보안 → 로컬 네트워크를 확인하세요.',
    macLocalNetwork:
      'macOS에서는 시스템 설정 → 개인정보 보호 및 보안 → 로컬 네트워크에서 Quilm에 로컬 네트워크 권한이 있는지 확인하세요.',
  },
};
