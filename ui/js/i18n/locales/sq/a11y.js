export default {
  skipToContent: 'Kalo te përmbajtja kryesore',
  closeEsc: 'Mbyll (Esc)',
  dismiss: 'Hiq',
  mainNavigation: 'Navigimi kryesor',
};
