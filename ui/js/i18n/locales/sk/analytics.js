export default {
  title: 'Pomôžte nám rýchlejšie opravovať chyby',
  body: 'Ak sa niečo pokazí, anonymné hlásenia o pádoch nám pomôžu problém rýchlo nájsť a opraviť. Zbierame aj základné údaje o používaní, aby sme vedeli, ktoré funkcie sú najdôležitejšie.',
  whatWeCollect: 'Čo zbierame:',
  collectList: 'hlásenia o pádoch s podrobnosťami o chybe, verziu aplikácie, operačný systém a anonymné počty použití funkcií. Žiadne hodnoty telemetrie, žiadne údaje Starlink, žiadne osobné údaje.',
  closing: 'Priamo to zlepšuje kvalitu a spoľahlivosť Quilm pre všetkých. Čím viac vieme o tom, čo sa kazí, tým rýchlejšie to dokážeme opraviť.',
  decline: 'Nie, ďakujem',
  accept: 'Súhlasím',
  note: 'Kedykoľvek to môžete zmeniť v Nastaveniach',
};
