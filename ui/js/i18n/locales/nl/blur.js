export default {
  enabled: 'Vervagingsmodus ingeschakeld — gevoelige gegevens verborgen',
  disabled: 'Vervagingsmodus uitgeschakeld',
};
