export default {
  count_other: '{{count}} รายการ',
};
