export default {
  enabled: 'Mod kabur didayakan — data sensitif disembunyikan',
  disabled: 'Mod kabur dilumpuhkan',
};
