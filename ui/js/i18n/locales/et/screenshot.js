export default {
  saved: 'Ekraanipilt salvestati kausta Allalaadimised: {{filename}}',
  failed: 'Ekraanipildi tegemine ebaõnnestus',
};
