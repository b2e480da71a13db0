export default {
  title: 'Hjálpaðu okkur að laga villur hraðar',
  body: 'Ef eitthvað fer úrskeiðis hjálpa nafnlausar hrunskýrslur okkur að finna og laga vandann fljótt. Við söfnum líka grunnupplýsingum um notkun til að skilja hvaða eiginleikar skipta mestu máli.',
  whatWeCollect: 'Það sem við söfnum:',
  collectList: 'hrunskýrslur með upplýsingum um villur, útgáfa forritsins, stýrikerfi og nafnlausar tölur um notkun eiginleika. Engin mæligildi, engin Starlink-gögn, engar persónuupplýsingar.',
  closing: 'Þetta bætir beint gæði og áreiðanleika Quilm fyrir alla. Því meira sem við vitum um hvað fer úrskeiðis, því hraðar getum við lagað það.',
  decline: 'Nei takk',
  accept: 'Það er í lagi',
  note: 'Þú getur breytt þessu hvenær sem er í Stillingum',
};
