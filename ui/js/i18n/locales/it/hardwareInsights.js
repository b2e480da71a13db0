export default {
  title: 'Supporta la tua antenna',
  body: 'Il firmware Starlink cambia spesso. Condividi informazioni anonime su firmware e hardware, così Quilm Telemetry può stare al passo con gli aggiornamenti del tuo modello di antenna.',
  whatWeCollect: 'Cosa raccogliamo:',
  collectList: 'revisione hardware, versione del firmware, codice del paese e le impostazioni anonime del firmware esposte dalla tua antenna. Nessuna posizione, nessun dato personale.',
  closing: 'Questo ci permette di rilasciare aggiornamenti più in fretta e garantisce che la tua antenna resti pienamente supportata man mano che Starlink evolve hardware e software.',
  decline: 'No, grazie',
  accept: 'Va bene',
  note: 'Puoi cambiare idea in qualsiasi momento nelle Impostazioni',
};
