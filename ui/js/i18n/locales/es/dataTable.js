export default {
  count_one: '{{count}} elemento',
  count_many: '{{count}} de elementos',
  count_other: '{{count}} elementos',
};
