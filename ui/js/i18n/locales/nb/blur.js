export default {
  enabled: 'Uskarp modus på – sensitive data skjult',
  disabled: 'Uskarp modus av',
};
