export default {
  title: 'Aiutaci a correggere i bug più in fretta',
  body: 'Se qualcosa va storto, i rapporti anonimi sugli arresti anomali ci aiutano a trovare e risolvere rapidamente il problema. Raccogliamo anche dati di utilizzo di base per capire quali funzioni contano di più.',
  whatWeCollect: 'Cosa raccogliamo:',
  collectList: 'rapporti sugli arresti anomali con i dettagli dell\'errore, versione dell\'app, sistema operativo e conteggi anonimi dell\'uso delle funzioni. Nessun valore di telemetria, nessun dato Starlink, nessuna informazione personale.',
  closing: 'Questo migliora direttamente la qualità e l\'affidabilità di Quilm per tutti. Più sappiamo di cosa non va, prima possiamo correggerlo.',
  decline: 'No, grazie',
  accept: 'Va bene',
  note: 'Puoi cambiare idea in qualsiasi momento nelle Impostazioni',
};
