export default {
  skipToContent: 'Liigu põhisisu juurde',
  closeEsc: 'Sulge (Esc)',
  dismiss: 'Loobu',
  mainNavigation: 'Põhinavigeerimine',
};
