export default {
  search: 'Fittex lingwa...',
  noMatch: 'L-ebda lingwa ma taqbel mat-tfittxija tiegħek',
};
