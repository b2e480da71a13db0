export default {
  enabled: 'Blur mode enabled — sensitive data hidden',
  disabled: 'Blur mode disabled',
};
