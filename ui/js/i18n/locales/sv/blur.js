export default {
  enabled: 'Oskärpeläge på – känsliga uppgifter döljs',
  disabled: 'Oskärpeläge av',
};
