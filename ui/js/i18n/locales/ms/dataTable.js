export default {
  count_other: '{{count}} item',
};
