export default {
  enabled: 'Način zamućenja uključen – osjetljivi podaci su skriveni',
  disabled: 'Način zamućenja isključen',
};
