export default {
  lost: 'Veza prekinuta – antena je izvan mreže',
  restored: 'Veza ponovno uspostavljena',
  diagnose: 'Dijagnosticiraj',
  dismiss: 'Odbaci',
  lostAnnouncement: 'Veza sa Starlink antenom je prekinuta',
  restoredAnnouncement: 'Veza sa Starlink antenom ponovno je uspostavljena',
};
