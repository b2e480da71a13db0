export default {
  count_one: '{{count}} oġġett',
  count_two: '{{count}} oġġetti',
  count_few: '{{count}} oġġetti',
  count_many: '{{count}}-il oġġett',
  count_other: '{{count}} oġġett',
};
