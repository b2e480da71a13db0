export default {
  title: 'Pomozte nám rychleji opravovat chyby',
  body: 'Když se něco pokazí, anonymní hlášení o pádech nám pomohou problém rychle najít a opravit. Shromažďujeme také základní údaje o používání, abychom věděli, na kterých funkcích nejvíce záleží.',
  whatWeCollect: 'Co shromažďujeme:',
  collectList: 'hlášení o pádech s podrobnostmi o chybě, verzi aplikace, operační systém a anonymní počty použití funkcí. Žádné hodnoty telemetrie, žádná data Starlink, žádné osobní údaje.',
  closing: 'To přímo zlepšuje kvalitu a spolehlivost Quilm pro všechny. Čím víc víme o tom, co se pokazí, tím rychleji to dokážeme opravit.',
  decline: 'Ne, děkuji',
  accept: 'Souhlasím',
  note: 'Toto můžete kdykoli změnit v Nastavení',
};
