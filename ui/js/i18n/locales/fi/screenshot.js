export default {
  saved: 'Kuvakaappaus tallennettu Lataukset-kansioon: {{filename}}',
  failed: 'Kuvakaappaus epäonnistui',
};
