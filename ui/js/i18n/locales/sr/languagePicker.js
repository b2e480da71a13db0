export default {
  search: 'Pretražite jezike...',
  noMatch: 'Nijedan jezik ne odgovara pretrazi',
};
