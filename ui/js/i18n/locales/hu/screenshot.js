export default {
  saved: 'Képernyőkép mentve a Letöltések mappába: {{filename}}',
  failed: 'A képernyőkép nem sikerült',
};
