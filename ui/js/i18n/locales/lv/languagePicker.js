export default {
  search: 'Meklēt valodas...',
  noMatch: 'Meklēšanai neatbilst neviena valoda',
};
