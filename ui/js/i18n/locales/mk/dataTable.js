export default {
  count_one: '{{count}} ставка',
  count_other: '{{count}} ставки',
};
