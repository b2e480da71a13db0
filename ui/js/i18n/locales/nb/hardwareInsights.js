export default {
  title: 'Støtt antennen din',
  body: 'Starlink-fastvaren endres jevnlig. Del anonym informasjon om fastvare og maskinvare, slik at Quilm Telemetry kan holde tritt med oppdateringer for antennemodellen din.',
  whatWeCollect: 'Dette samler vi inn:',
  collectList: 'maskinvarerevisjon, fastvareversjon, landkode og de anonyme fastvareinnstillingene antennen eksponerer. Ingen posisjon, ingen personopplysninger.',
  closing: 'Dette lar oss levere oppdateringer raskere og sikrer at antennen din forblir fullt støttet etter hvert som Starlink videreutvikler maskinvaren og programvaren.',
  decline: 'Nei takk',
  accept: 'Det er greit',
  note: 'Du kan endre dette når som helst i Innstillinger',
};
