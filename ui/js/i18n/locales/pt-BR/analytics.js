export default {
  title: 'Ajude-nos a corrigir bugs mais rápido',
  body: 'Se algo der errado, relatórios de falha anônimos nos ajudam a encontrar e corrigir o problema rapidamente. Também coletamos dados básicos de uso para entender quais recursos são mais importantes.',
  whatWeCollect: 'O que coletamos:',
  collectList: 'relatórios de falha com detalhes do erro, versão do app, sistema operacional e contagens anônimas de uso de recursos. Nenhum valor de telemetria, nenhum dado da Starlink, nenhuma informação pessoal.',
  closing: 'Isso melhora diretamente a qualidade e a confiabilidade do Quilm para todos. Quanto mais sabemos sobre o que dá errado, mais rápido podemos corrigir.',
  decline: 'Não, obrigado',
  accept: 'Tudo bem',
  note: 'Você pode mudar isso a qualquer momento em Configurações',
};
