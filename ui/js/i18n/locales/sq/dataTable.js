export default {
  count_one: '{{count}} element',
  count_other: '{{count}} elemente',
};
