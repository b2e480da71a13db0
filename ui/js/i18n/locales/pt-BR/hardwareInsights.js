export default {
  title: 'Apoie sua antena',
  body: 'O firmware da Starlink muda com frequência. Compartilhe informações anônimas de firmware e hardware para que o Quilm Telemetry acompanhe as atualizações do modelo da sua antena.',
  whatWeCollect: 'O que coletamos:',
  collectList: 'revisão de hardware, versão de firmware, código do país e as configurações anônimas de firmware que sua antena expõe. Nenhuma localização, nenhum dado pessoal.',
  closing: 'Isso nos permite lançar atualizações mais rápido e garante que sua antena continue totalmente suportada à medida que a Starlink evolui seu hardware e software.',
  decline: 'Não, obrigado',
  accept: 'Tudo bem',
  note: 'Você pode mudar isso a qualquer momento em Configurações',
};
