export default {
  count_one: '{{count}} položka',
  count_few: '{{count}} položky',
  count_many: '{{count}} položky',
  count_other: '{{count}} položiek',
};
