export default {
  search: 'Cari bahasa...',
  noMatch: 'Tiada bahasa yang sepadan dengan carian anda',
};
