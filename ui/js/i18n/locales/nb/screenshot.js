export default {
  saved: 'Skjermbilde lagret i Nedlastinger: {{filename}}',
  failed: 'Skjermbildet mislyktes',
};
