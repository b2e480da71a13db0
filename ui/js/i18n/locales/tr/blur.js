export default {
  enabled: 'Bulanıklaştırma modu açık – hassas veriler gizlendi',
  disabled: 'Bulanıklaştırma modu kapalı',
};
