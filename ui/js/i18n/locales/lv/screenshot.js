export default {
  saved: 'Ekrānuzņēmums saglabāts mapē Lejupielādes: {{filename}}',
  failed: 'Ekrānuzņēmums neizdevās',
};
