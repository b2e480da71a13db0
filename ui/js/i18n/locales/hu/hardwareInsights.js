export default {
  title: 'Támogassa az antennáját',
  body: 'A Starlink firmware rendszeresen változik. Ossza meg névtelenül a firmware- és hardveradatokat, hogy a Quilm Telemetry lépést tarthasson az Ön antennamodelljének frissítéseivel.',
  whatWeCollect: 'Amit gyűjtünk:',
  collectList: 'hardverváltozat, firmware-verzió, országkód és az antenna által közzétett névtelen firmware-beállítások. Helyadat és személyes adat nélkül.',
  closing: 'Így gyorsabban adhatunk ki frissítéseket, és biztosíthatjuk, hogy antennája teljes támogatást kapjon, miközben a Starlink fejleszti hardverét és szoftverét.',
  decline: 'Nem, köszönöm',
  accept: 'Rendben',
  note: 'Ezt bármikor módosíthatja a Beállításokban',
};
