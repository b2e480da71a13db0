export default {
  savedBadge: 'Saved',
  routeLatency: 'Latency',
  routeDrop: 'Drop',
  route: {
    start: 'Start',
    end: 'End',
    current: 'Current',
    connectionLost: 'Connection lost',
    connectionRestored: 'Connection restored',
  },
  metric: {
    performance: 'Performance',
    dropRate: 'Drop Rate',
    latency: 'Latency',
  },
  legend: {
    performance: {
      green: { label: 'Excellent', description: 'low latency, no packet loss' },
      yellow: { label: 'Good', description: 'minor latency or packet loss' },
      orange: { label: 'Degraded', description: 'high latency or packet loss' },
      red: { label: 'Poor', description: 'severe latency and packet loss' },
    },
    dropRate: {
      green: { label: 'No loss', description: '0% packet loss' },
      yellow: { label: 'Minor', description: '≤2% packet loss' },
      orange: { label: 'Degraded', description: '≤5% packet loss' },
      red: { label: 'Severe', description: '>5% packet loss' },
    },
    latency: {
      green: { label: 'Excellent', description: '≤30 ms' },
      yellow: { label: 'Good', description: '≤50 ms' },
      orange: { label: 'Degraded', description: '≤100 ms' },
      red: { label: 'Poor', description: '>100 ms' },
    },
  },
};
