export default {
  saved: 'Pamja e ekranit u ruajt te Shkarkimet: {{filename}}',
  failed: 'Pamja e ekranit dështoi',
};
