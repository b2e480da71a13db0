export default {
  enabled: 'Sumennustila käytössä – arkaluonteiset tiedot piilotettu',
  disabled: 'Sumennustila pois käytöstä',
};
