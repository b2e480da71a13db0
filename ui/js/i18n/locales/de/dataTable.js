export default {
  count_one: '{{count}} Eintrag',
  count_other: '{{count}} Einträge',
};
