export default {
  title: 'Käynnistetäänkö antenni uudelleen?',
  message: 'Starlink-antennisi käynnistyy uudelleen ja on poissa yhteydestä noin 2–3 minuuttia.',
  warningTitle: 'Aktiiviset yhteydet katkeavat',
  warningBody: 'Kaikki verkkosi laitteet menettävät internetyhteyden tilapäisesti.',
  cancel: 'Peruuta',
  confirm: 'Käynnistä uudelleen nyt',
  countdown: 'Uudelleenkäynnistys: {{seconds}}…',
  rebooting: 'Käynnistetään uudelleen…',
  sent: 'Uudelleenkäynnistyskomento lähetetty',
  restarting: 'Antenni käynnistyy uudelleen…',
  failed: 'Uudelleenkäynnistys epäonnistui',
  close: 'Sulje',
};
