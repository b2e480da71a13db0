export default {
  search: 'Maghanap ng wika...',
  noMatch: 'Walang wikang tumutugma sa iyong hinahanap',
};
