export default {
  weather: 'Weather',
};
