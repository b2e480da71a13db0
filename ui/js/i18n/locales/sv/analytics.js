export default {
  title: 'Hjälp oss att rätta fel snabbare',
  body: 'Om något går fel hjälper anonyma kraschrapporter oss att snabbt hitta och åtgärda problemet. Vi samlar också in grundläggande användningsdata för att förstå vilka funktioner som betyder mest.',
  whatWeCollect: 'Det här samlar vi in:',
  collectList: 'kraschrapporter med felinformation, appversion, operativsystem och anonyma räknare för funktionsanvändning. Inga telemetrivärden, inga Starlink-data, inga personuppgifter.',
  closing: 'Det förbättrar direkt kvaliteten och tillförlitligheten i Quilm för alla. Ju mer vi vet om vad som går fel, desto snabbare kan vi rätta det.',
  decline: 'Nej tack',
  accept: 'Det går bra',
  note: 'Du kan ändra detta när som helst i Inställningar',
};
