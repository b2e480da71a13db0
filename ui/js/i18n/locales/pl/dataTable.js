export default {
  count_one: '{{count}} element',
  count_few: '{{count}} elementy',
  count_many: '{{count}} elementów',
  count_other: '{{count}} elementu',
};
