export default {
  summary: {
    best: 'Best:',
  },
};
