export default {
  title: 'Ajutați-ne să reparăm erorile mai repede',
  body: 'Dacă ceva nu merge bine, rapoartele anonime de erori ne ajută să găsim și să rezolvăm rapid problema. Colectăm și date de utilizare de bază pentru a înțelege ce funcții contează cel mai mult.',
  whatWeCollect: 'Ce colectăm:',
  collectList: 'rapoarte de erori cu detalii, versiunea aplicației, sistemul de operare și contoare anonime de utilizare a funcțiilor. Fără valori de telemetrie, fără date Starlink, fără informații personale.',
  closing: 'Acest lucru îmbunătățește direct calitatea și fiabilitatea Quilm pentru toți. Cu cât știm mai multe despre ce nu merge, cu atât putem repara mai repede.',
  decline: 'Nu, mulțumesc',
  accept: 'De acord',
  note: 'Puteți modifica oricând această opțiune în Setări',
};
