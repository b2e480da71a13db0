export default {
  count_other: '{{count}} 件',
};
