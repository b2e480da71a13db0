export default {
  enabled: 'Mode flou activé — données sensibles masquées',
  disabled: 'Mode flou désactivé',
};
