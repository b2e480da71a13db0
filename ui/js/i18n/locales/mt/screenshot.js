export default {
  saved: 'Ir-ritratt tal-iskrin ġie ssejvjat f’Downloads: {{filename}}',
  failed: 'Ir-ritratt tal-iskrin ma rnexxiex',
};
