export default {
  lost: 'Veza je izgubljena — antena van mreže',
  restored: 'Veza je uspostavljena',
  diagnose: 'Dijagnostikuj',
  dismiss: 'Odbaci',
  lostAnnouncement: 'Veza sa Starlink antenom je izgubljena',
  restoredAnnouncement: 'Veza sa Starlink antenom je ponovo uspostavljena',
};
