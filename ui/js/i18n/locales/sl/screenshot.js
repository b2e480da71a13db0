export default {
  saved: 'Posnetek zaslona shranjen v Prenosi: {{filename}}',
  failed: 'Posnetek zaslona ni uspel',
};
