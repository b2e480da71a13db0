export default {
  count_one: '{{count}} item',
  count_other: '{{count}} item',
};
