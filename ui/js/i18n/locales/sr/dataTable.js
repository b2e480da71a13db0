export default {
  count_one: '{{count}} stavka',
  count_few: '{{count}} stavke',
  count_other: '{{count}} stavki',
};
