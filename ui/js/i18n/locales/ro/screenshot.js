export default {
  saved: 'Captură de ecran salvată în Descărcări: {{filename}}',
  failed: 'Captura de ecran a eșuat',
};
