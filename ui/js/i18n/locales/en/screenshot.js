export default {
  saved: 'Screenshot saved to Downloads: {{filename}}',
  failed: 'Screenshot failed',
};
