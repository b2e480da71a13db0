export default {
  title: 'Pomóż nam szybciej naprawiać błędy',
  body: 'Gdy coś pójdzie nie tak, anonimowe raporty o awariach pomagają nam szybko znaleźć i naprawić problem. Zbieramy też podstawowe dane o użyciu, aby wiedzieć, które funkcje są najważniejsze.',
  whatWeCollect: 'Co zbieramy:',
  collectList: 'raporty o awariach ze szczegółami błędów, wersję aplikacji, system operacyjny i anonimowe liczniki użycia funkcji. Żadnych wartości telemetrii, żadnych danych Starlink, żadnych danych osobowych.',
  closing: 'To bezpośrednio poprawia jakość i niezawodność Quilm dla wszystkich. Im więcej wiemy o tym, co nie działa, tym szybciej możemy to naprawić.',
  decline: 'Nie, dziękuję',
  accept: 'Zgoda',
  note: 'Możesz to zmienić w dowolnym momencie w Ustawieniach',
};
