export default {
  skipToContent: 'Langsung ke konten utama',
  closeEsc: 'Tutup (Esc)',
  dismiss: 'Tutup',
  mainNavigation: 'Navigasi utama',
};
