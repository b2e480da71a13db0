export default {
  loading: 'Ielādē arhīva datus…',
  reset: 'Atiestatīt',
  selectDish: 'Izvēlēties antenu',
};
