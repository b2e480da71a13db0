export default {
  search: 'Cari bahasa...',
};
