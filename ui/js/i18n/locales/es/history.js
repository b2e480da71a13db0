export default {
  loading: 'Cargando datos del archivo…',
  reset: 'Restablecer',
  selectDish: 'Seleccionar antena',
};
