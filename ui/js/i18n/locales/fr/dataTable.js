export default {
  count_one: '{{count}} élément',
  count_many: '{{count}} éléments',
  count_other: '{{count}} éléments',
};
