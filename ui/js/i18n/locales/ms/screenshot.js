export default {
  saved: 'Tangkapan skrin disimpan ke Muat Turun: {{filename}}',
  failed: 'Tangkapan skrin gagal',
};
