export default {
  title: 'Podpořte svou anténu',
  body: 'Firmware Starlink se pravidelně mění. Sdílejte anonymní informace o firmwaru a hardwaru, aby Quilm Telemetry mohl držet krok s aktualizacemi vašeho modelu antény.',
  whatWeCollect: 'Co shromažďujeme:',
  collectList: 'revizi hardwaru, verzi firmwaru, kód země a anonymní nastavení firmwaru, která vaše anténa zpřístupňuje. Žádnou polohu, žádné osobní údaje.',
  closing: 'Díky tomu můžeme vydávat aktualizace rychleji a zajistit, že vaše anténa zůstane plně podporována, i když Starlink svůj hardware a software vyvíjí.',
  decline: 'Ne, děkuji',
  accept: 'Souhlasím',
  note: 'Toto můžete kdykoli změnit v Nastavení',
};
