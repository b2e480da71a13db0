export default {
  title: 'Ondersteun je schotel',
  body: 'Starlink-firmware verandert regelmatig. Deel anonieme firmware- en hardware-informatie zodat Quilm Telemetry de updates voor jouw schotelmodel kan bijhouden.',
  whatWeCollect: 'Wat we verzamelen:',
  collectList: 'hardwarerevisie, firmwareversie, landcode en de anonieme firmware-instellingen die je schotel beschikbaar stelt. Geen locatie, geen persoonsgegevens.',
  closing: 'Zo kunnen we sneller updates uitbrengen en blijft je schotel volledig ondersteund terwijl Starlink zijn hardware en software verder ontwikkelt.',
  decline: 'Nee, bedankt',
  accept: 'Prima',
  note: 'Je kunt dit altijd wijzigen in Instellingen',
};
