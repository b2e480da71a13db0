export default {
  title: 'Stöd din parabol',
  body: 'Starlinks firmware ändras regelbundet. Dela anonym information om firmware och maskinvara så att Quilm Telemetry kan hålla jämna steg med uppdateringarna för din parabolmodell.',
  whatWeCollect: 'Det här samlar vi in:',
  collectList: 'maskinvarurevision, firmwareversion, landskod och de anonyma firmwareinställningar som din parabol exponerar. Ingen plats, inga personuppgifter.',
  closing: 'Det gör att vi kan leverera uppdateringar snabbare och ser till att din parabol förblir fullt stödd när Starlink utvecklar sin maskinvara och programvara.',
  decline: 'Nej tack',
  accept: 'Det går bra',
  note: 'Du kan ändra detta när som helst i Inställningar',
};
