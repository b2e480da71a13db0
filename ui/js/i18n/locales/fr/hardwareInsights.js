export default {
  title: 'Soutenez votre antenne',
  body: 'Le firmware Starlink évolue régulièrement. Partagez des informations anonymes sur le firmware et le matériel pour que Quilm Telemetry suive les mises à jour de votre modèle d’antenne.',
  whatWeCollect: 'Ce que nous collectons :',
  collectList: 'révision matérielle, version du firmware, code pays et les paramètres anonymes du firmware exposés par votre antenne. Aucune position, aucune donnée personnelle.',
  closing: 'Cela nous permet de publier des mises à jour plus vite et garantit que votre antenne reste entièrement prise en charge à mesure que Starlink fait évoluer son matériel et ses logiciels.',
  decline: 'Non merci',
  accept: 'D’accord',
  note: 'Vous pouvez modifier ce choix à tout moment dans les Paramètres',
};
