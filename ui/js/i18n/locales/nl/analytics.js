export default {
  title: 'Help ons bugs sneller op te lossen',
  body: 'Als er iets misgaat, helpen anonieme crashrapporten ons het probleem snel te vinden en op te lossen. We verzamelen ook basisgebruiksgegevens om te begrijpen welke functies het belangrijkst zijn.',
  whatWeCollect: 'Wat we verzamelen:',
  collectList: 'crashrapporten met foutdetails, app-versie, besturingssysteem en anonieme gebruikstellingen van functies. Geen telemetriewaarden, geen Starlink-gegevens, geen persoonsgegevens.',
  closing: 'Dit verbetert direct de kwaliteit en betrouwbaarheid van Quilm voor iedereen. Hoe meer we weten over wat er misgaat, hoe sneller we het kunnen oplossen.',
  decline: 'Nee, bedankt',
  accept: 'Prima',
  note: 'Je kunt dit altijd wijzigen in Instellingen',
};
