export default {
  title: 'Għinna nirranġaw il-bugs aktar malajr',
  body: 'Jekk xi ħaġa tmur ħażin, ir-rapporti anonimi tal-ħabtiet jgħinuna nsibu u nirranġaw il-problema malajr. Niġbru wkoll data bażika dwar l-użu biex nifhmu liema funzjonijiet huma l-aktar importanti.',
  whatWeCollect: 'X’niġbru:',
  collectList: 'rapporti tal-ħabtiet bid-dettalji tal-iżball, verżjoni tal-app, sistema operattiva u għadd anonimu tal-użu tal-funzjonijiet. L-ebda valur tat-telemetrija, l-ebda data ta’ Starlink, l-ebda informazzjoni personali.',
  closing: 'Dan itejjeb direttament il-kwalità u l-affidabbiltà ta’ Quilm għal kulħadd. Aktar ma nkunu nafu x’imur ħażin, aktar malajr nistgħu nirranġawh.',
  decline: 'Le, grazzi',
  accept: 'Qbilt',
  note: 'Tista’ tbiddel dan meta trid fl-Issettjar',
};
