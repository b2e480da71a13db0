export default {
  count_one: '{{count}} item',
  count_many: '{{count}} itens',
  count_other: '{{count}} itens',
};
