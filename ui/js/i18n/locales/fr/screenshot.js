export default {
  saved: 'Capture d’écran enregistrée dans Téléchargements : {{filename}}',
  failed: 'Échec de la capture d’écran',
};
