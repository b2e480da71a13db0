export default {
  title: 'Pomozite nam brže ispravljati pogreške',
  body: 'Ako nešto pođe po zlu, anonimna izvješća o rušenju pomažu nam da brzo pronađemo i riješimo problem. Prikupljamo i osnovne podatke o korištenju kako bismo znali koje su značajke najvažnije.',
  whatWeCollect: 'Što prikupljamo:',
  collectList: 'izvješća o rušenju s pojedinostima pogreške, verziju aplikacije, operacijski sustav i anonimne brojače korištenja značajki. Bez vrijednosti telemetrije, bez Starlink podataka, bez osobnih podataka.',
  closing: 'To izravno poboljšava kvalitetu i pouzdanost aplikacije Quilm za sve. Što više znamo o tome što ne valja, brže to možemo popraviti.',
  decline: 'Ne, hvala',
  accept: 'U redu',
  note: 'To možete promijeniti u bilo kojem trenutku u Postavkama',
};
