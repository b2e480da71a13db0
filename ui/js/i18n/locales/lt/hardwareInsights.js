export default {
  title: 'Palaikykite savo anteną',
  body: 'Starlink programinė aparatinė įranga nuolat keičiasi. Dalykitės anonimine programinės aparatinės ir aparatinės įrangos informacija, kad Quilm Telemetry spėtų su jūsų antenos modelio naujiniais.',
  whatWeCollect: 'Ką renkame:',
  collectList: 'aparatinės įrangos versiją, programinės aparatinės įrangos versiją, šalies kodą ir anoniminius programinės aparatinės įrangos nustatymus, kuriuos pateikia antena. Jokios vietos, jokių asmens duomenų.',
  closing: 'Tai leidžia mums greičiau išleisti naujinius ir užtikrina, kad jūsų antena liktų visiškai palaikoma, kol Starlink tobulina savo aparatinę ir programinę įrangą.',
  decline: 'Ne, ačiū',
  accept: 'Sutinku',
  note: 'Tai galite bet kada pakeisti nustatymuose',
};
