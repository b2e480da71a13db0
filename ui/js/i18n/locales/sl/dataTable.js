export default {
  count_one: '{{count}} element',
  count_two: '{{count}} elementa',
  count_few: '{{count}} elementi',
  count_other: '{{count}} elementov',
};
