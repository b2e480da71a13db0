export default {
  count_one: '{{count}} kohde',
  count_other: '{{count}} kohdetta',
};
