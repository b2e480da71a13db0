export default {
  search: 'Ieškoti kalbų...',
  noMatch: 'Paieškos neatitinka nė viena kalba',
};
