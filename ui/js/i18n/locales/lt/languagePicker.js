export default {
  search: 'Ieškoti kalbų...',
};
