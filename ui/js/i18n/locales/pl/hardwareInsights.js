export default {
  title: 'Wspieraj swoją antenę',
  body: 'Oprogramowanie Starlink regularnie się zmienia. Udostępniaj anonimowe informacje o oprogramowaniu i sprzęcie, aby Quilm Telemetry nadążał za aktualizacjami Twojego modelu anteny.',
  whatWeCollect: 'Co zbieramy:',
  collectList: 'wersję sprzętu, wersję oprogramowania, kod kraju i anonimowe ustawienia oprogramowania udostępniane przez antenę. Żadnej lokalizacji, żadnych danych osobowych.',
  closing: 'Dzięki temu możemy szybciej wydawać aktualizacje, a Twoja antena pozostaje w pełni obsługiwana, gdy Starlink rozwija swój sprzęt i oprogramowanie.',
  decline: 'Nie, dziękuję',
  accept: 'Zgoda',
  note: 'Możesz to zmienić w dowolnym momencie w Ustawieniach',
};
