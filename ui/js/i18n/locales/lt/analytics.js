export default {
  title: 'Padėkite mums greičiau taisyti klaidas',
  body: 'Jei kas nors nepavyksta, anoniminės strigčių ataskaitos padeda mums greitai rasti ir išspręsti problemą. Taip pat renkame pagrindinius naudojimo duomenis, kad suprastume, kurios funkcijos svarbiausios.',
  whatWeCollect: 'Ką renkame:',
  collectList: 'strigčių ataskaitas su klaidų informacija, programos versiją, operacinę sistemą ir anoniminius funkcijų naudojimo skaičius. Jokių telemetrijos reikšmių, jokių Starlink duomenų, jokios asmeninės informacijos.',
  closing: 'Tai tiesiogiai gerina Quilm kokybę ir patikimumą visiems. Kuo daugiau žinome apie tai, kas nepavyksta, tuo greičiau galime tai ištaisyti.',
  decline: 'Ne, ačiū',
  accept: 'Sutinku',
  note: 'Tai galite bet kada pakeisti nustatymuose',
};
