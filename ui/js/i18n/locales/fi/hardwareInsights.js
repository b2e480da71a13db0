export default {
  title: 'Tue antenniasi',
  body: 'Starlinkin laiteohjelmisto muuttuu säännöllisesti. Jaa nimettömiä laiteohjelmisto- ja laitteistotietoja, jotta Quilm Telemetry pysyy antennimallisi päivitysten tasalla.',
  whatWeCollect: 'Mitä keräämme:',
  collectList: 'laitteistoversion, laiteohjelmiston version, maakoodin ja antennisi ilmoittamat nimettömät laiteohjelmistoasetukset. Ei sijaintia, ei henkilötietoja.',
  closing: 'Näin voimme julkaista päivityksiä nopeammin ja varmistaa, että antennisi pysyy täysin tuettuna, kun Starlink kehittää laitteistoaan ja ohjelmistoaan.',
  decline: 'Ei kiitos',
  accept: 'Sopii',
  note: 'Voit muuttaa tätä milloin tahansa asetuksista',
};
