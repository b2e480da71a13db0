export default {
  enabled: 'Elmosás mód bekapcsolva — az érzékeny adatok rejtve',
  disabled: 'Elmosás mód kikapcsolva',
};
