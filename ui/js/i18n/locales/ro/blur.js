export default {
  enabled: 'Mod estompare activat — datele sensibile sunt ascunse',
  disabled: 'Mod estompare dezactivat',
};
