export default {
  saved: 'Screenshot salvato in Download: {{filename}}',
  failed: 'Screenshot non riuscito',
};
