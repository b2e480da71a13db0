export default {
  saved: 'Tangkapan layar disimpan ke Unduhan: {{filename}}',
  failed: 'Tangkapan layar gagal',
};
