export default {
  search: 'Căutați limbi...',
  noMatch: 'Nicio limbă nu se potrivește căutării',
};
