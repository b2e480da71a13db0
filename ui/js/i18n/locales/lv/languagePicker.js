export default {
  search: 'Meklēt valodas...',
};
