export default {
  saved: 'Skärmbild sparad i Hämtade filer: {{filename}}',
  failed: 'Skärmbilden misslyckades',
};
