// The tools panel: DNS, traceroute, speed and iperf tests.
export const meta = Object.freeze({
  id: 'tools',
  rail: 'views',
  railKey: '4',
  icon: 'M14.7 6.3a4 4 0 0 0-5.4 5.4L3 18l3 3 6.3-6.3a4 4 0 0 0 5.4-5.4l-2.6 2.6-2.4-.6-.6-2.4Z',
  labelKey: 'nav.tools',
  template: 'views/tools',
  preload: false,
});
