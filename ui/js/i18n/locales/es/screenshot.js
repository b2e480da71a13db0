export default {
  saved: 'Captura guardada en Descargas: {{filename}}',
  failed: 'Error al hacer la captura',
};
