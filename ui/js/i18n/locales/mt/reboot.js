export default {
  title: 'Terġa’ tibda l-antenna?',
  message: 'L-antenna Starlink tiegħek se terġa’ tibda u tkun offline għal madwar 2–3 minuti.',
  warningTitle: 'Il-konnessjonijiet attivi se jintilfu',
  warningBody: 'L-apparati kollha fuq in-netwerk tiegħek se jitilfu l-aċċess għall-internet għal ftit żmien.',
  cancel: 'Ikkanċella',
  confirm: 'Erġa’ ibda issa',
  countdown: 'Jerġa’ jibda fi {{seconds}}…',
  rebooting: 'Qed terġa’ tibda…',
  sent: 'Il-kmand biex terġa’ tibda ntbagħat',
  restarting: 'L-antenna qed terġa’ tibda…',
  failed: 'Ma rnexxiex terġa’ tibda',
  close: 'Agħlaq',
};
