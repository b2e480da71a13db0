export default {
  skipToContent: 'Langkau ke kandungan utama',
  closeEsc: 'Tutup (Esc)',
  dismiss: 'Ketepikan',
  mainNavigation: 'Navigasi utama',
};
