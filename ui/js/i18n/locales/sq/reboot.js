export default {
  title: 'Të riniset antena?',
  message: 'Antena juaj Starlink do të riniset dhe do të jetë jashtë linje për rreth 2-3 minuta.',
  warningTitle: 'Lidhjet aktive do të humbasin',
  warningBody: 'Të gjitha pajisjet në rrjetin tuaj do të humbasin përkohësisht aksesin në internet.',
  cancel: 'Anulo',
  confirm: 'Rinis tani',
  countdown: 'Rinisje pas {{seconds}}…',
  rebooting: 'Po riniset…',
  sent: 'Komanda e rinisjes u dërgua',
  restarting: 'Antena po riniset…',
  failed: 'Rinisja dështoi',
  close: 'Mbyll',
};
