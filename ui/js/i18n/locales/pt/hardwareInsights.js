export default {
  title: 'Apoie a sua antena',
  body: 'O firmware da Starlink muda regularmente. Partilhe informações anónimas de firmware e hardware para que o Quilm Telemetry acompanhe as atualizações do seu modelo de antena.',
  whatWeCollect: 'O que recolhemos:',
  collectList: 'revisão de hardware, versão de firmware, código do país e as definições anónimas de firmware que a sua antena expõe. Sem localização, sem dados pessoais.',
  closing: 'Isto permite-nos lançar atualizações mais depressa e garante que a sua antena continua totalmente suportada à medida que a Starlink evolui o hardware e o software.',
  decline: 'Não, obrigado',
  accept: 'Concordo',
  note: 'Pode alterar isto a qualquer momento nas Definições',
};
