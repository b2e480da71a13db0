export default {
  count_one: '{{count}} στοιχείο',
  count_other: '{{count}} στοιχεία',
};
