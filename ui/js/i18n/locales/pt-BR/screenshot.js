export default {
  saved: 'Captura de tela salva em Downloads: {{filename}}',
  failed: 'Falha na captura de tela',
};
