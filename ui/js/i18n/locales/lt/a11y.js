export default {
  skipToContent: 'Pereiti prie pagrindinio turinio',
  closeEsc: 'Uždaryti (Esc)',
  dismiss: 'Atmesti',
  mainNavigation: 'Pagrindinė naršymo juosta',
};
