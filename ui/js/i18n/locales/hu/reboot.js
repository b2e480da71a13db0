export default {
  title: 'Újraindítja az antennát?',
  message: 'A Starlink antenna újraindul, és körülbelül 2–3 percig offline lesz.',
  warningTitle: 'Az aktív kapcsolatok megszakadnak',
  warningBody: 'A hálózat összes eszköze átmenetileg elveszíti az internet-hozzáférést.',
  cancel: 'Mégse',
  confirm: 'Újraindítás most',
  countdown: 'Újraindítás {{seconds}} múlva…',
  rebooting: 'Újraindítás…',
  sent: 'Újraindítási parancs elküldve',
  restarting: 'Az antenna újraindul…',
  failed: 'Az újraindítás nem sikerült',
  close: 'Bezárás',
};
