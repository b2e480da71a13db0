export default {
  saved: 'Schermafbeelding opgeslagen in Downloads: {{filename}}',
  failed: 'Schermafbeelding mislukt',
};
