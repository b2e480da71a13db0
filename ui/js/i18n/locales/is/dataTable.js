export default {
  count_one: '{{count}} atriði',
  count_other: '{{count}} atriði',
};
