export default {
  saved: 'Zrzut ekranu zapisano w Pobranych: {{filename}}',
  failed: 'Nie udało się wykonać zrzutu ekranu',
};
