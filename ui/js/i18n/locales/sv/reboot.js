export default {
  title: 'Starta om parabolen?',
  message: 'Din Starlink-parabol startas om och är offline i ungefär 2–3 minuter.',
  warningTitle: 'Aktiva anslutningar bryts',
  warningBody: 'Alla enheter i ditt nätverk förlorar tillfälligt internetåtkomsten.',
  cancel: 'Avbryt',
  confirm: 'Starta om nu',
  countdown: 'Startar om om {{seconds}}…',
  rebooting: 'Startar om…',
  sent: 'Omstartskommandot har skickats',
  restarting: 'Parabolen startar om…',
  failed: 'Omstarten misslyckades',
  close: 'Stäng',
};
