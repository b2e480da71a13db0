export default {
  search: 'Kërkoni gjuhë...',
  noMatch: 'Asnjë gjuhë nuk përputhet me kërkimin tuaj',
};
