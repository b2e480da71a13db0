export default {
  title: 'Ajude-nos a corrigir erros mais depressa',
  body: 'Se algo correr mal, os relatórios de falhas anónimos ajudam-nos a encontrar e corrigir o problema rapidamente. Recolhemos também dados básicos de utilização para perceber que funcionalidades são mais importantes.',
  whatWeCollect: 'O que recolhemos:',
  collectList: 'relatórios de falhas com detalhes do erro, versão da aplicação, sistema operativo e contagens anónimas de utilização das funcionalidades. Sem valores de telemetria, sem dados da Starlink, sem informações pessoais.',
  closing: 'Isto melhora diretamente a qualidade e a fiabilidade do Quilm para todos. Quanto mais soubermos sobre o que corre mal, mais depressa o podemos corrigir.',
  decline: 'Não, obrigado',
  accept: 'Concordo',
  note: 'Pode alterar isto a qualquer momento nas Definições',
};
