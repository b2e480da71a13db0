export default {
  title: 'Mbështetni antenën tuaj',
  body: 'Firmueri i Starlink ndryshon rregullisht. Ndani informacione anonime për firmuerin dhe harduerin që Quilm Telemetry të ecë në hap me përditësimet e modelit të antenës suaj.',
  whatWeCollect: 'Çfarë mbledhim:',
  collectList: 'rishikimin e harduerit, versionin e firmuerit, kodin e shtetit dhe cilësimet anonime të firmuerit që ekspozon antena. Asnjë vendndodhje, asnjë të dhënë personale.',
  closing: 'Kjo na lejon të publikojmë përditësime më shpejt dhe siguron që antena juaj të mbetet plotësisht e mbështetur ndërsa Starlink zhvillon harduerin dhe softuerin e saj.',
  decline: 'Jo, faleminderit',
  accept: 'Në rregull',
  note: 'Mund ta ndryshoni këtë në çdo kohë te Cilësimet',
};
