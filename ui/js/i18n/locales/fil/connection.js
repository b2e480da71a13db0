export default {
  lost: 'Nawala ang koneksyon — offline ang dish',
  restored: 'Naibalik ang koneksyon',
  diagnose: 'I-diagnose',
  dismiss: 'I-dismiss',
  lostAnnouncement: 'Nawala ang koneksyon sa Starlink dish',
  restoredAnnouncement: 'Naibalik ang koneksyon sa Starlink dish',
};
