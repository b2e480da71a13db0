export default {
  search: 'Cari bahasa...',
  noMatch: 'Tidak ada bahasa yang cocok dengan pencarian Anda',
};
