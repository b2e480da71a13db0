export default {
  title: 'Podržite svoju antenu',
  body: 'Starlink firmver redovito se mijenja. Dijelite anonimne podatke o firmveru i hardveru kako bi Quilm Telemetry mogao pratiti ažuriranja za vaš model antene.',
  whatWeCollect: 'Što prikupljamo:',
  collectList: 'reviziju hardvera, verziju firmvera, oznaku zemlje i anonimne postavke firmvera koje vaša antena izlaže. Bez lokacije, bez osobnih podataka.',
  closing: 'Tako možemo brže objavljivati ažuriranja i osigurati da vaša antena ostane potpuno podržana dok Starlink razvija svoj hardver i softver.',
  decline: 'Ne, hvala',
  accept: 'U redu',
  note: 'To možete promijeniti u bilo kojem trenutku u Postavkama',
};
