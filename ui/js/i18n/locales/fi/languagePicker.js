export default {
  search: 'Hae kieliä...',
  noMatch: 'Mikään kieli ei vastaa hakuasi',
};
