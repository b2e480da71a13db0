export default {
  title: 'Sprijiniți-vă antena',
  body: 'Firmware-ul Starlink se schimbă regulat. Partajați informații anonime despre firmware și hardware pentru ca Quilm Telemetry să țină pasul cu actualizările modelului dvs. de antenă.',
  whatWeCollect: 'Ce colectăm:',
  collectList: 'revizia hardware, versiunea firmware, codul țării și setările anonime de firmware expuse de antenă. Fără locație, fără date personale.',
  closing: 'Astfel putem livra actualizări mai repede și ne asigurăm că antena dvs. rămâne complet acceptată pe măsură ce Starlink își dezvoltă hardware-ul și software-ul.',
  decline: 'Nu, mulțumesc',
  accept: 'De acord',
  note: 'Puteți modifica oricând această opțiune în Setări',
};
