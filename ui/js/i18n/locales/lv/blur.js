export default {
  enabled: 'Aizmiglošanas režīms ieslēgts – sensitīvie dati paslēpti',
  disabled: 'Aizmiglošanas režīms izslēgts',
};
