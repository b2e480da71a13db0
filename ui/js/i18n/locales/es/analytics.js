export default {
  title: 'Ayúdanos a corregir errores antes',
  body: 'Si algo falla, los informes de errores anónimos nos ayudan a encontrar y solucionar el problema rápidamente. También recopilamos datos de uso básicos para saber qué funciones son más importantes.',
  whatWeCollect: 'Qué recopilamos:',
  collectList: 'informes de errores con sus detalles, versión de la aplicación, sistema operativo y recuentos anónimos de uso de funciones. Ningún valor de telemetría, ningún dato de Starlink, ninguna información personal.',
  closing: 'Esto mejora directamente la calidad y la fiabilidad de Quilm para todos. Cuanto más sepamos de lo que falla, antes podremos corregirlo.',
  decline: 'No, gracias',
  accept: 'De acuerdo',
  note: 'Puedes cambiarlo en cualquier momento en Ajustes',
};
