export default {
  count_one: '{{count}} елемент',
  count_other: '{{count}} елемента',
};
