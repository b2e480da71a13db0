export default {
  saved: 'Snímek obrazovky uložen do složky Stažené: {{filename}}',
  failed: 'Snímek obrazovky se nezdařil',
};
