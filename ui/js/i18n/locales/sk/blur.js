export default {
  enabled: 'Režim rozmazania zapnutý – citlivé údaje sú skryté',
  disabled: 'Režim rozmazania vypnutý',
};
