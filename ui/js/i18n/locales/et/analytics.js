export default {
  title: 'Aidake meil vigu kiiremini parandada',
  body: 'Kui midagi läheb valesti, aitavad anonüümsed krahhiaruanded meil probleemi kiiresti leida ja parandada. Kogume ka põhilisi kasutusandmeid, et mõista, millised funktsioonid on kõige olulisemad.',
  whatWeCollect: 'Mida me kogume:',
  collectList: 'krahhiaruanded koos veaandmetega, rakenduse versioon, operatsioonisüsteem ja funktsioonide anonüümne kasutuskordade arv. Telemeetria väärtusi, Starlinki andmeid ega isikuandmeid ei koguta.',
  closing: 'See parandab otseselt Quilmi kvaliteeti ja töökindlust kõigi jaoks. Mida rohkem me teame, mis valesti läheb, seda kiiremini saame selle parandada.',
  decline: 'Ei, tänan',
  accept: 'Sobib',
  note: 'Saate seda igal ajal muuta seadetes',
};
