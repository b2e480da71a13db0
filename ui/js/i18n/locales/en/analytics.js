export default {
  title: 'Help Us Fix Bugs Faster',
  body: 'If something goes wrong, anonymous crash reports help us find and fix the problem quickly. We also collect basic usage data to understand which features matter most.',
  whatWeCollect: 'What we collect:',
  collectList: 'crash reports with error details, app version, operating system, and anonymous feature usage counts. No telemetry values, no Starlink data, no personal information.',
  closing: 'This directly improves the quality and reliability of Quilm for everyone. The more we know about what goes wrong, the faster we can fix it.',
  decline: 'No Thanks',
  accept: "That's Fine",
  note: 'You can change this any time in Settings',
};
