export default {
  enabled: 'Mode buram aktif – data sensitif disembunyikan',
  disabled: 'Mode buram nonaktif',
};
