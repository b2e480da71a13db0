export default {
  count_one: '{{count}} item',
  count_many: '{{count}} de itens',
  count_other: '{{count}} itens',
};
