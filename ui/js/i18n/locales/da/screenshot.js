export default {
  saved: 'Skærmbillede gemt i Overførsler: {{filename}}',
  failed: 'Skærmbillede mislykkedes',
};
