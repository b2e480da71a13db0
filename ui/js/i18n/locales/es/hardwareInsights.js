export default {
  title: 'Apoya a tu antena',
  body: 'El firmware de Starlink cambia con frecuencia. Comparte información anónima del firmware y del hardware para que Quilm Telemetry pueda seguir el ritmo de las actualizaciones de tu modelo de antena.',
  whatWeCollect: 'Qué recopilamos:',
  collectList: 'revisión del hardware, versión del firmware, código de país y los ajustes anónimos del firmware que expone tu antena. Ninguna ubicación, ningún dato personal.',
  closing: 'Esto nos permite publicar actualizaciones antes y garantiza que tu antena siga totalmente compatible a medida que Starlink evoluciona su hardware y su software.',
  decline: 'No, gracias',
  accept: 'De acuerdo',
  note: 'Puedes cambiarlo en cualquier momento en Ajustes',
};
