export default {
  count_other: '{{count}}개 항목',
};
