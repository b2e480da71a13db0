export default {
  savedBadge: 'Saved',
  routeLatency: 'Latency',
  routeDrop: 'Drop',
};
