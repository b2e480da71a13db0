export default {
  count_one: '{{count}} elem',
  count_other: '{{count}} elem',
};
