export default {
  saved: 'Captura de ecrã guardada em Transferências: {{filename}}',
  failed: 'Falha na captura de ecrã',
};
