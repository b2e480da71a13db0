export default {
  count_zero: '{{count}} vienumu',
  count_one: '{{count}} vienums',
  count_other: '{{count}} vienumi',
};
