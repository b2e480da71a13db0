export default {
  enabled: 'Modo desfoque ativado — dados sensíveis ocultos',
  disabled: 'Modo desfoque desativado',
};
