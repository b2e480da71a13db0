export default {
  count_one: '{{count}} elemento',
  count_many: '{{count}} di elementi',
  count_other: '{{count}} elementi',
};
