export default {
  title: 'Na ndihmoni të rregullojmë gabimet më shpejt',
  body: 'Nëse diçka shkon keq, raportet anonime të rrëzimeve na ndihmojnë ta gjejmë dhe ta zgjidhim shpejt problemin. Mbledhim gjithashtu të dhëna bazë përdorimi për të kuptuar cilat funksione kanë më shumë rëndësi.',
  whatWeCollect: 'Çfarë mbledhim:',
  collectList: 'raporte rrëzimesh me detaje të gabimit, versionin e aplikacionit, sistemin operativ dhe numërime anonime të përdorimit të funksioneve. Asnjë vlerë telemetrie, asnjë të dhënë Starlink, asnjë informacion personal.',
  closing: 'Kjo përmirëson drejtpërdrejt cilësinë dhe besueshmërinë e Quilm për të gjithë. Sa më shumë të dimë për atë që nuk shkon, aq më shpejt mund ta rregullojmë.',
  decline: 'Jo, faleminderit',
  accept: 'Në rregull',
  note: 'Mund ta ndryshoni këtë në çdo kohë te Cilësimet',
};
