export default {
  enabled: 'Slørtilstand aktiveret — følsomme data skjult',
  disabled: 'Slørtilstand deaktiveret',
};
