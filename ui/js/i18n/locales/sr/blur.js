export default {
  enabled: 'Režim zamućenja je uključen — osetljivi podaci su sakriveni',
  disabled: 'Režim zamućenja je isključen',
};
