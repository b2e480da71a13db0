export default {
  title: 'Podržite svoju antenu',
  body: 'Starlink firmver se redovno menja. Delite anonimne podatke o firmveru i hardveru kako bi Quilm Telemetry pratio ažuriranja za vaš model antene.',
  whatWeCollect: 'Šta prikupljamo:',
  collectList: 'reviziju hardvera, verziju firmvera, kôd zemlje i anonimna podešavanja firmvera koja antena izlaže. Bez lokacije, bez ličnih podataka.',
  closing: 'Tako možemo brže da objavljujemo ažuriranja i obezbeđujemo da vaša antena ostane potpuno podržana dok Starlink razvija svoj hardver i softver.',
  decline: 'Ne, hvala',
  accept: 'U redu',
  note: 'Ovo možete promeniti bilo kada u Podešavanjima',
};
