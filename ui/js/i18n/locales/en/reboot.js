export default {
  title: 'Reboot Dish?',
  message: 'Your Starlink dish will restart and be offline for approximately 2-3 minutes.',
  warningTitle: 'Active connections will be lost',
  warningBody: 'All devices on your network will temporarily lose internet access.',
  cancel: 'Cancel',
  confirm: 'Reboot Now',
  countdown: 'Rebooting in {{seconds}}…',
  rebooting: 'Rebooting…',
  sent: 'Reboot command sent',
  restarting: 'Dish restarting…',
  failed: 'Reboot failed',
  close: 'Close',
};
