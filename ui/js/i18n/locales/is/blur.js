export default {
  enabled: 'Móðuhamur virkur — viðkvæm gögn falin',
  disabled: 'Móðuhamur óvirkur',
};
