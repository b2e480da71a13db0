export default {
  title: 'Tulungan kaming ayusin ang mga bug nang mas mabilis',
  body: 'Kapag may nagkaproblema, nakakatulong ang mga anonymous na crash report para mabilis naming mahanap at maayos ito. Nangongolekta rin kami ng pangunahing data ng paggamit para maunawaan kung aling mga feature ang pinakamahalaga.',
  whatWeCollect: 'Ang kinokolekta namin:',
  collectList: 'mga crash report na may detalye ng error, bersyon ng app, operating system, at anonymous na bilang ng paggamit ng feature. Walang value ng telemetry, walang data ng Starlink, walang personal na impormasyon.',
  closing: 'Direktang napapaganda nito ang kalidad at pagiging maaasahan ng Quilm para sa lahat. Habang mas marami kaming alam tungkol sa mga problema, mas mabilis namin itong maaayos.',
  decline: 'Huwag na lang',
  accept: 'Sige',
  note: 'Puwede mo itong baguhin anumang oras sa Mga setting',
};
