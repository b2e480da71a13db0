export default {
  search: 'Pretraži jezike...',
  noMatch: 'Nijedan jezik ne odgovara pretrazi',
};
