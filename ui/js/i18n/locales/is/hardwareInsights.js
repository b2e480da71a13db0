export default {
  title: 'Styddu loftnetið þitt',
  body: 'Fastbúnaður Starlink breytist reglulega. Deildu nafnlausum upplýsingum um fastbúnað og vélbúnað svo Quilm Telemetry geti fylgt uppfærslum fyrir þína gerð af loftneti.',
  whatWeCollect: 'Það sem við söfnum:',
  collectList: 'útgáfa vélbúnaðar, útgáfa fastbúnaðar, landskóði og nafnlausar fastbúnaðarstillingar sem loftnetið birtir. Engin staðsetning, engin persónuleg gögn.',
  closing: 'Þetta gerir okkur kleift að gefa út uppfærslur hraðar og tryggir að loftnetið þitt sé áfram að fullu stutt eftir því sem Starlink þróar vélbúnað og hugbúnað.',
  decline: 'Nei takk',
  accept: 'Það er í lagi',
  note: 'Þú getur breytt þessu hvenær sem er í Stillingum',
};
