export default {
  enabled: 'Unschärfemodus aktiviert – sensible Daten verborgen',
  disabled: 'Unschärfemodus deaktiviert',
};
