export default {
  title: 'Toetage oma antenni',
  body: 'Starlinki püsivara muutub regulaarselt. Jagage anonüümset püsivara- ja riistvarateavet, et Quilm Telemetry saaks teie antennimudeli uuendustega sammu pidada.',
  whatWeCollect: 'Mida me kogume:',
  collectList: 'riistvara redaktsioon, püsivara versioon, riigikood ja antenni avaldatud anonüümsed püsivara seaded. Asukohta ega isikuandmeid ei koguta.',
  closing: 'Nii saame uuendusi kiiremini välja anda ja tagada, et teie antenn on ka edaspidi täielikult toetatud, kui Starlink oma riist- ja tarkvara arendab.',
  decline: 'Ei, tänan',
  accept: 'Sobib',
  note: 'Saate seda igal ajal muuta seadetes',
};
