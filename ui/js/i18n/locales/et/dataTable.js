export default {
  count_one: '{{count}} kirje',
  count_other: '{{count}} kirjet',
};
