export default {
  title: 'Appoġġa l-antenna tiegħek',
  body: 'Il-firmware ta’ Starlink jinbidel regolarment. Aqsam informazzjoni anonima dwar il-firmware u l-hardware biex Quilm Telemetry jżomm il-pass mal-aġġornamenti tal-mudell tal-antenna tiegħek.',
  whatWeCollect: 'X’niġbru:',
  collectList: 'reviżjoni tal-hardware, verżjoni tal-firmware, kodiċi tal-pajjiż u s-settings anonimi tal-firmware li l-antenna tiegħek tesponi. L-ebda post, l-ebda data personali.',
  closing: 'Dan jippermettilna noħorġu aġġornamenti aktar malajr u jiżgura li l-antenna tiegħek tibqa’ appoġġata bis-sħiħ hekk kif Starlink tiżviluppa l-hardware u s-software tagħha.',
  decline: 'Le, grazzi',
  accept: 'Qbilt',
  note: 'Tista’ tbiddel dan meta trid fl-Issettjar',
};
