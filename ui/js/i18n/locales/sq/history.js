export default {
  loading: 'Po ngarkohen të dhënat e arkivit…',
  reset: 'Rivendos',
  selectDish: 'Zgjidh antenën',
};
