export default {
  title: 'Podprite svojo anteno',
  body: 'Vdelana programska oprema Starlink se redno spreminja. Delite anonimne podatke o vdelani in strojni opremi, da bo Quilm Telemetry sledil posodobitvam za vaš model antene.',
  whatWeCollect: 'Kaj zbiramo:',
  collectList: 'revizijo strojne opreme, različico vdelane programske opreme, kodo države in anonimne nastavitve vdelane programske opreme, ki jih antena izpostavi. Brez lokacije, brez osebnih podatkov.',
  closing: 'Tako lahko hitreje izdajamo posodobitve in zagotovimo, da vaša antena ostane v celoti podprta, ko Starlink razvija svojo strojno in programsko opremo.',
  decline: 'Ne, hvala',
  accept: 'Strinjam se',
  note: 'To lahko kadar koli spremenite v Nastavitvah',
};
