export default {
  search: 'Căutați limbi...',
};
