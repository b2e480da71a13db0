export default {
  enabled: 'Modo difuminado activado: datos sensibles ocultos',
  disabled: 'Modo difuminado desactivado',
};
