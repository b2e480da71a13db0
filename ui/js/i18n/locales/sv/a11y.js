export default {
  skipToContent: 'Hoppa till huvudinnehållet',
  closeEsc: 'Stäng (Esc)',
  dismiss: 'Avfärda',
  mainNavigation: 'Huvudnavigering',
};
