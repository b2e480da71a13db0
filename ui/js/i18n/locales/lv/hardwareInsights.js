export default {
  title: 'Atbalstiet savu antenu',
  body: 'Starlink programmaparatūra regulāri mainās. Kopīgojiet anonīmu informāciju par programmaparatūru un aparatūru, lai Quilm Telemetry varētu sekot jūsu antenas modeļa atjauninājumiem.',
  whatWeCollect: 'Ko mēs vācam:',
  collectList: 'aparatūras redakciju, programmaparatūras versiju, valsts kodu un anonīmos programmaparatūras iestatījumus, ko atklāj jūsu antena. Nekādas atrašanās vietas, nekādu personas datu.',
  closing: 'Tas ļauj mums ātrāk izlaist atjauninājumus un nodrošina, ka jūsu antena joprojām tiek pilnībā atbalstīta, Starlink attīstot savu aparatūru un programmatūru.',
  decline: 'Nē, paldies',
  accept: 'Piekrītu',
  note: 'To jebkurā laikā var mainīt iestatījumos',
};
