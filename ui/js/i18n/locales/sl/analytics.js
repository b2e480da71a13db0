export default {
  title: 'Pomagajte nam hitreje odpravljati napake',
  body: 'Če gre kaj narobe, nam anonimna poročila o sesutjih pomagajo hitro najti in odpraviti težavo. Zbiramo tudi osnovne podatke o uporabi, da razumemo, katere funkcije so najpomembnejše.',
  whatWeCollect: 'Kaj zbiramo:',
  collectList: 'poročila o sesutjih s podrobnostmi o napaki, različico aplikacije, operacijski sistem in anonimno število uporab funkcij. Brez vrednosti telemetrije, brez podatkov Starlink, brez osebnih podatkov.',
  closing: 'To neposredno izboljša kakovost in zanesljivost Quilm za vse. Več ko vemo o tem, kaj gre narobe, hitreje lahko to odpravimo.',
  decline: 'Ne, hvala',
  accept: 'Strinjam se',
  note: 'To lahko kadar koli spremenite v Nastavitvah',
};
