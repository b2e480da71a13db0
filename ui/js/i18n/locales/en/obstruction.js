export default {
  status: {
    clear: 'Clear',
    minor: 'Minor',
    significant: 'Significant',
    severe: 'Severe',
  },
  quality: {
    excellent: 'Excellent',
    good: 'Good',
    moderate: 'Moderate',
    poor: 'Poor',
  },
  impact: {
    none: 'No drops expected',
    minor: 'Minor drops possible',
    frequent: 'Frequent drops likely',
    severe: 'Severe connectivity issues',
  },
};
