// The weather as a page feature: the card element, the module with its settings section, the
// hooks into the position display and the session recorder, and the start once the dashboard
// runs (after the charts' back-fill).
import { WeatherCard } from '../../components/weather-card.js';
import { addLog } from '../../core/activity-log.js';
import { onFirstPosition } from '../position/index.js';
import { setSessionWeatherSource } from '../session/index.js';
import { weatherOfAnswer } from '../session/model.js';
import { currentWeather, fetchWeatherWhenFirstPosition, initWeather, startWeather } from './index.js';
import { initWeatherSettings } from './settings-section.js';
import { initWeatherDialog } from './dialog.js';

export const weatherFeature = Object.freeze({
  id: 'weather',
  elements: () => WeatherCard.register(),
  modules(ctx) {
    initWeather(ctx?.registry, { onLog: (level, message) => addLog(level, message) });
    initWeatherSettings();
    initWeatherDialog();
    onFirstPosition(() => fetchWeatherWhenFirstPosition());
    setSessionWeatherSource(() => weatherOfAnswer(currentWeather()));
  },
  background: () => startWeather(),
});
