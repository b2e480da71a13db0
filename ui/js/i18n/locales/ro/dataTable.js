export default {
  count_one: '{{count}} element',
  count_few: '{{count}} elemente',
  count_other: '{{count}} de elemente',
};
