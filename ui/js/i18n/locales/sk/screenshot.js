export default {
  saved: 'Snímka obrazovky bola uložená do priečinka Stiahnuté: {{filename}}',
  failed: 'Snímku obrazovky sa nepodarilo vytvoriť',
};
