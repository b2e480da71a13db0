export default {
  enabled: 'Način zameglitve vklopljen — občutljivi podatki so skriti',
  disabled: 'Način zameglitve izklopljen',
};
