export default {
  title: 'Auta meitä korjaamaan virheet nopeammin',
  body: 'Jos jokin menee vikaan, nimettömät kaatumisraportit auttavat meitä löytämään ja korjaamaan ongelman nopeasti. Keräämme myös perustason käyttötietoja ymmärtääksemme, mitkä toiminnot ovat tärkeimpiä.',
  whatWeCollect: 'Mitä keräämme:',
  collectList: 'kaatumisraportit virhetietoineen, sovelluksen version, käyttöjärjestelmän ja nimettömät toimintojen käyttömäärät. Ei telemetria-arvoja, ei Starlink-tietoja, ei henkilötietoja.',
  closing: 'Tämä parantaa suoraan Quilmin laatua ja luotettavuutta kaikille. Mitä enemmän tiedämme vioista, sitä nopeammin voimme korjata ne.',
  decline: 'Ei kiitos',
  accept: 'Sopii',
  note: 'Voit muuttaa tätä milloin tahansa asetuksista',
};
