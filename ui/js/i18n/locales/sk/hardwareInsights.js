export default {
  title: 'Podporte svoju anténu',
  body: 'Firmvér Starlink sa pravidelne mení. Zdieľajte anonymné informácie o firmvéri a hardvéri, aby Quilm Telemetry držal krok s aktualizáciami vášho modelu antény.',
  whatWeCollect: 'Čo zbierame:',
  collectList: 'revíziu hardvéru, verziu firmvéru, kód krajiny a anonymné nastavenia firmvéru, ktoré vaša anténa sprístupňuje. Žiadna poloha, žiadne osobné údaje.',
  closing: 'Vďaka tomu môžeme vydávať aktualizácie rýchlejšie a zaistiť, aby vaša anténa zostala plne podporovaná, aj keď Starlink vyvíja svoj hardvér a softvér.',
  decline: 'Nie, ďakujem',
  accept: 'Súhlasím',
  note: 'Kedykoľvek to môžete zmeniť v Nastaveniach',
};
