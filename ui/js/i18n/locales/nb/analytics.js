export default {
  title: 'Hjelp oss å rette feil raskere',
  body: 'Hvis noe går galt, hjelper anonyme krasjrapporter oss å finne og rette problemet raskt. Vi samler også inn grunnleggende bruksdata for å forstå hvilke funksjoner som betyr mest.',
  whatWeCollect: 'Dette samler vi inn:',
  collectList: 'krasjrapporter med feildetaljer, appversjon, operativsystem og anonyme brukstall for funksjoner. Ingen telemetriverdier, ingen Starlink-data, ingen personopplysninger.',
  closing: 'Dette forbedrer kvaliteten og påliteligheten til Quilm direkte for alle. Jo mer vi vet om hva som går galt, desto raskere kan vi rette det.',
  decline: 'Nei takk',
  accept: 'Det er greit',
  note: 'Du kan endre dette når som helst i Innstillinger',
};
