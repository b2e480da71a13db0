export default {
  count_one: '{{count}} öğe',
  count_other: '{{count}} öğe',
};
