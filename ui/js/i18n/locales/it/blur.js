export default {
  enabled: 'Modalità sfocatura attiva: dati sensibili nascosti',
  disabled: 'Modalità sfocatura disattivata',
};
