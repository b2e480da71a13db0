export default {
  title: 'Segítsen gyorsabban javítani a hibákat',
  body: 'Ha valami elromlik, a névtelen összeomlási jelentések segítenek gyorsan megtalálni és kijavítani a hibát. Alapvető használati adatokat is gyűjtünk, hogy megértsük, mely funkciók a legfontosabbak.',
  whatWeCollect: 'Amit gyűjtünk:',
  collectList: 'összeomlási jelentések a hiba részleteivel, alkalmazásverzió, operációs rendszer és a funkciók névtelen használati száma. Telemetriaértékek, Starlink-adatok és személyes adatok nélkül.',
  closing: 'Ez közvetlenül javítja a Quilm minőségét és megbízhatóságát mindenki számára. Minél többet tudunk a hibákról, annál gyorsabban javíthatjuk őket.',
  decline: 'Nem, köszönöm',
  accept: 'Rendben',
  note: 'Ezt bármikor módosíthatja a Beállításokban',
};
