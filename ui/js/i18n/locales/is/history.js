export default {
  loading: 'Hleður safngögnum…',
  reset: 'Endurstilla',
  selectDish: 'Veldu loftnet',
};
