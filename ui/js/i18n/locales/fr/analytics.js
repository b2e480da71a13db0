export default {
  title: 'Aidez-nous à corriger les bugs plus vite',
  body: 'En cas de problème, des rapports de plantage anonymes nous aident à le trouver et à le corriger rapidement. Nous collectons aussi des données d’utilisation de base pour savoir quelles fonctions comptent le plus.',
  whatWeCollect: 'Ce que nous collectons :',
  collectList: 'rapports de plantage avec détails de l’erreur, version de l’application, système d’exploitation et nombre anonyme d’utilisations des fonctions. Aucune valeur de télémétrie, aucune donnée Starlink, aucune information personnelle.',
  closing: 'Cela améliore directement la qualité et la fiabilité de Quilm pour tous. Plus nous en savons sur ce qui ne va pas, plus vite nous pouvons le corriger.',
  decline: 'Non merci',
  accept: 'D’accord',
  note: 'Vous pouvez modifier ce choix à tout moment dans les Paramètres',
};
