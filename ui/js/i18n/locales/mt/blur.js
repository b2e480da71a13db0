export default {
  enabled: 'Il-modalità ċċajpar mixgħula — id-data sensittiva moħbija',
  disabled: 'Il-modalità ċċajpar mitfija',
};
