export default {
  title: 'Reštartovať anténu?',
  message: 'Vaša anténa Starlink sa reštartuje a približne 2 – 3 minúty bude offline.',
  warningTitle: 'Aktívne spojenia sa prerušia',
  warningBody: 'Všetky zariadenia vo vašej sieti dočasne stratia prístup na internet.',
  cancel: 'Zrušiť',
  confirm: 'Reštartovať teraz',
  countdown: 'Reštart o {{seconds}}…',
  rebooting: 'Reštartuje sa…',
  sent: 'Príkaz na reštart bol odoslaný',
  restarting: 'Anténa sa reštartuje…',
  failed: 'Reštart zlyhal',
  close: 'Zavrieť',
};
