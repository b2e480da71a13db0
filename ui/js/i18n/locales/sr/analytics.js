export default {
  title: 'Pomozite nam da brže ispravljamo greške',
  body: 'Ako nešto pođe naopako, anonimni izveštaji o padovima pomažu nam da brzo pronađemo i rešimo problem. Prikupljamo i osnovne podatke o korišćenju da bismo razumeli koje su funkcije najvažnije.',
  whatWeCollect: 'Šta prikupljamo:',
  collectList: 'izveštaje o padovima sa detaljima greške, verziju aplikacije, operativni sistem i anonimne brojače korišćenja funkcija. Bez vrednosti telemetrije, bez Starlink podataka, bez ličnih podataka.',
  closing: 'Ovo direktno poboljšava kvalitet i pouzdanost aplikacije Quilm za sve. Što više znamo o tome šta ne radi, brže to možemo da popravimo.',
  decline: 'Ne, hvala',
  accept: 'U redu',
  note: 'Ovo možete promeniti bilo kada u Podešavanjima',
};
