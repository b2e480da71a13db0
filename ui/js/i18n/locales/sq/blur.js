export default {
  enabled: 'Modaliteti i turbullimit aktiv — të dhënat e ndjeshme u fshehën',
  disabled: 'Modaliteti i turbullimit joaktiv',
};
