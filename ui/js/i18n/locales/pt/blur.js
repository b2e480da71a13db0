export default {
  enabled: 'Modo desfocado ativado — dados sensíveis ocultos',
  disabled: 'Modo desfocado desativado',
};
