export default {
  search: 'Otsi keelt...',
  noMatch: 'Otsingule ei vasta ükski keel',
};
