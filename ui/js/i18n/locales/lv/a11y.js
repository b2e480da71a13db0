export default {
  skipToContent: 'Pāriet uz galveno saturu',
  closeEsc: 'Aizvērt (Esc)',
  dismiss: 'Nerādīt',
  mainNavigation: 'Galvenā navigācija',
};
