export default {
  count_one: '{{count}} objekt',
  count_other: '{{count}} objekt',
};
