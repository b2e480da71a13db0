export default {
  enabled: 'Tryb rozmycia włączony — wrażliwe dane ukryte',
  disabled: 'Tryb rozmycia wyłączony',
};
