export default {
  title: 'I-reboot ang dish?',
  message: 'Magre-restart ang iyong Starlink dish at magiging offline nang mga 2-3 minuto.',
  warningTitle: 'Mapuputol ang mga aktibong koneksyon',
  warningBody: 'Pansamantalang mawawalan ng internet ang lahat ng device sa iyong network.',
  cancel: 'Kanselahin',
  confirm: 'I-reboot ngayon',
  countdown: 'Magre-reboot sa loob ng {{seconds}}…',
  rebooting: 'Nagre-reboot…',
  sent: 'Naipadala ang utos na mag-reboot',
  restarting: 'Nagre-restart ang dish…',
  failed: 'Nabigo ang pag-reboot',
  close: 'Isara',
};
