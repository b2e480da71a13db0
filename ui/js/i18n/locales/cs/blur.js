export default {
  enabled: 'Režim rozmazání zapnut — citlivá data skryta',
  disabled: 'Režim rozmazání vypnut',
};
