export default {
  skipToContent: 'Aqbeż għall-kontenut ewlieni',
  closeEsc: 'Agħlaq (Esc)',
  dismiss: 'Warrab',
  mainNavigation: 'Navigazzjoni ewlenija',
};
