export default {
  count_one: '{{count}} elementas',
  count_few: '{{count}} elementai',
  count_many: '{{count}} elemento',
  count_other: '{{count}} elementų',
};
