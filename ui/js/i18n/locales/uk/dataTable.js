export default {
  count_one: '{{count}} елемент',
  count_few: '{{count}} елементи',
  count_many: '{{count}} елементів',
  count_other: '{{count}} елемента',
};
