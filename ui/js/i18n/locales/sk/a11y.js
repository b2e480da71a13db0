export default {
  skipToContent: 'Preskočiť na hlavný obsah',
  closeEsc: 'Zavrieť (Esc)',
  dismiss: 'Zavrieť',
  mainNavigation: 'Hlavná navigácia',
};
