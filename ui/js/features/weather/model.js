// The weather's rules without the page: units, compass points, dew point, the link risk of an
// answer, the 24-hour history and the texts the card and the dialog show. Values arrive in the
// weather service's metric units; a chosen unit applies only when shown. Nothing here touches
// the DOM.

export const WEATHER_KEY_NAME = 'openweather-api-key';
export const WEATHER_HISTORY_KEY = 'quilm-weather-history';
export const WEATHER_REFRESH_MS = 900_000;
export const HISTORY_SPACING_MS = 600_000;
export const HISTORY_MAX_ENTRIES = 96;
export const HISTORY_MAX_AGE_MS = 86_400_000;
export const MISSING = '—';

export const weatherRiskThresholds = Object.freeze({
  rain: Object.freeze({ warning: 1, danger: 4, unit: 'mm/h' }),
  snow: Object.freeze({ warning: 0.5, danger: 2, unit: 'mm/h' }),
  wind: Object.freeze({ warning: 10, danger: 15, unit: 'm/s' }),
  cloud: Object.freeze({ warning: null, danger: null, unit: '%' }),
});

export const WIND_UNITS = Object.freeze({
  ms: Object.freeze({ factor: 1, label: 'm/s' }),
  mph: Object.freeze({ factor: 2.23694, label: 'mph' }),
  kmh: Object.freeze({ factor: 3.6, label: 'km/h' }),
  knots: Object.freeze({ factor: 1.94384, label: 'kn' }),
});

const COMPASS_KEYS = Object.freeze(['n', 'nne', 'ne', 'ene', 'e', 'ese', 'se', 'sse', 's', 'ssw', 'sw', 'wsw', 'w', 'wnw', 'nw', 'nnw']);

const ICONS = Object.freeze({
  '01d': '☀️',
  '01n': '🌙',
  '02d': '⛅',
  '02n': '☁️',
  '03d': '☁️',
  '03n': '☁️',
  '04d': '☁️',
  '04n': '☁️',
  '09d': '🌧️',
  '09n': '🌧️',
  '10n': '🌧️',
  '10d': '🌦️',
  '11d': '⛈️',
  '11n': '⛈️',
  '13d': '❄️',
  '13n': '❄️',
  '50d': '🌫️',
  '50n': '🌫️',
});

export const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const numberOr = (v, fallback) => (finite(v) ? v : fallback);
const objectOr = (v) => (v && typeof v === 'object' ? v : {});

// A position is any pair of finite numbers: the equator and the prime meridian are places too.
export function isPosition(position) {
  return Boolean(position) && finite(position.lat) && finite(position.lon);
}

// Known units by their setting; anything else (an empty value included) reads as m/s.
export function windUnitOf(unit) {
  return Object.hasOwn(WIND_UNITS, unit) ? unit : 'ms';
}

export function windValue(metresPerSecond, unit) {
  return numberOr(metresPerSecond, 0) * WIND_UNITS[windUnitOf(unit)].factor;
}

export function convertWindSpeed(metresPerSecond, unit) {
  return windValue(metresPerSecond, unit).toFixed(1);
}

export function tempUnitOf(unit) {
  return unit === 'F' ? 'F' : 'C';
}

export function temperatureValue(celsius, unit) {
  if (!finite(celsius)) return null;
  return tempUnitOf(unit) === 'F' ? (celsius * 9) / 5 + 32 : celsius;
}

export function temperatureText(celsius, unit) {
  const value = temperatureValue(celsius, unit);
  if (value === null) return MISSING;
  return `${Math.round(value)}°${tempUnitOf(unit)}`;
}

// The key of the compass point a direction (degrees, any value) rounds to, or null.
export function compassKey(degrees) {
  if (!finite(degrees)) return null;
  const normal = ((degrees % 360) + 360) % 360;
  return COMPASS_KEYS[Math.round(normal / 22.5) % 16];
}

// Magnus formula; a missing humidity counts as 50 %. Null when it cannot be computed.
export function dewPoint(celsius, humidity) {
  if (!finite(celsius)) return null;
  const rh = finite(humidity) ? humidity : 50;
  const a = 17.27;
  const b = 237.7;
  const g = (a * celsius) / (b + celsius) + Math.log(rh / 100);
  const point = (b * g) / (a - g);
  return Number.isFinite(point) ? point : null;
}

// Rain or snow in mm/h: the last hour's amount, else the three hours' amount, else 0.
export function precipitation(part) {
  const p = objectOr(part);
  if (finite(p['1h'])) return p['1h'];
  if (finite(p['3h'])) return p['3h'];
  return 0;
}

function levelOf(value, limits) {
  if (limits.danger !== null && value > limits.danger) return 'danger';
  if (limits.warning !== null && value > limits.warning) return 'warning';
  return 'normal';
}

// The link risk of an answer. Rain and snow in mm/h; wind compared in m/s and reported in the
// chosen unit (`unitLabel(unit)` names it; its English label otherwise).
export function assessWeatherRisk(answer, { windUnit = 'ms', unitLabel } = {}) {
  if (!answer || typeof answer !== 'object') return { level: 'normal', risks: [] };
  const risks = [];
  for (const type of ['rain', 'snow']) {
    const value = precipitation(answer[type]);
    const level = levelOf(value, weatherRiskThresholds[type]);
    if (level !== 'normal') risks.push({ type, level, value, unit: 'mm/h' });
  }
  const speed = numberOr(objectOr(answer.wind).speed, 0);
  const windLevel = levelOf(speed, weatherRiskThresholds.wind);
  if (windLevel !== 'normal') {
    const unit = windUnitOf(windUnit);
    risks.push({
      type: 'wind',
      level: windLevel,
      value: Math.round(windValue(speed, unit) * 10) / 10,
      unit: unitLabel ? unitLabel(unit) : WIND_UNITS[unit].label,
    });
  }
  const level = risks.some((r) => r.level === 'danger') ? 'danger' : risks.some((r) => r.level === 'warning') ? 'warning' : 'normal';
  return { level, risks };
}

// One bar of the dialog's risk assessment per factor: the value (service units), the bar's
// width in percent of twice the danger threshold (100 % for cloud), its state and the
// threshold markers' positions.
export function riskBars(answer) {
  const a = objectOr(answer);
  const values = {
    rain: precipitation(a.rain),
    snow: precipitation(a.snow),
    wind: numberOr(objectOr(a.wind).speed, 0),
    cloud: numberOr(objectOr(a.clouds).all, 0),
  };
  return Object.entries(values).map(([type, value]) => {
    const limits = weatherRiskThresholds[type];
    const scale = limits.danger === null ? 100 : limits.danger * 2;
    const width = Math.min(100, Math.max(0, (value / scale) * 100)).toFixed(1);
    const markers =
      limits.danger === null
        ? []
        : [
            { level: 'warning', threshold: limits.warning, share: (limits.warning / scale) * 100 },
            { level: 'danger', threshold: limits.danger, share: (limits.danger / scale) * 100 },
          ];
    return { type, value, scale, width, state: levelOf(value, limits), markers };
  });
}

// The symbol of an icon code: a missing code is a clear day, an unknown one a cloud.
export function conditionIcon(code) {
  const key = code === undefined || code === null || code === '' ? '01d' : String(code);
  return ICONS[key] ?? '☁️';
}

export function firstCondition(answer) {
  const list = objectOr(answer).weather;
  return Array.isArray(list) && list[0] && typeof list[0] === 'object' ? list[0] : {};
}

// The condition's own text, else the service's description, else "Unknown".
export function conditionText(answer, t) {
  const condition = firstCondition(answer);
  if (condition.id !== undefined && condition.id !== null && condition.id !== '') {
    const key = `weather.condition.${condition.id}`;
    const text = t(key);
    if (text && text !== key) return text;
  }
  if (typeof condition.description === 'string' && condition.description) return condition.description;
  return t('weather.unknown');
}

export function conditionKey(answer, t) {
  const { id } = firstCondition(answer);
  if (id === undefined || id === null || id === '') return null;
  const key = `weather.condition.${id}`;
  return t(key) !== key ? key : null;
}

export function hoursMinutes(ms) {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

const RISK_TEXT_KEYS = Object.freeze({ normal: 'weather.risk.normal', warning: 'weather.risk.warning', danger: 'weather.risk.danger' });

// What the strip's card shows for an answer fetched at `fetchedAt`.
export function cardView(answer, { fetchedAt, tempUnit, windUnit, t, unitLabel }) {
  const a = objectOr(answer);
  const main = objectOr(a.main);
  const unit = windUnitOf(windUnit);
  const label = unitLabel ? unitLabel(unit) : WIND_UNITS[unit].label;
  const rain = precipitation(a.rain);
  const risk = assessWeatherRisk(a, { windUnit: unit, unitLabel });
  return {
    temp: temperatureText(numberOr(main.temp, 0), tempUnit),
    desc: conditionText(a, t),
    descKey: conditionKey(a, t),
    wind: `${convertWindSpeed(objectOr(a.wind).speed, unit)} ${label}`,
    humidity: `${numberOr(main.humidity, 0)}%`,
    rain: rain > 0 ? t('weather.rain', { amount: rain.toFixed(1) }) : '',
    icon: conditionIcon(firstCondition(a).icon),
    updated: hoursMinutes(fetchedAt),
    riskLevel: risk.level,
    risk: t(RISK_TEXT_KEYS[risk.level]),
    risks: risk.risks,
  };
}

// ---- history ----

export function historyEntry(answer, ts) {
  const a = objectOr(answer);
  const main = objectOr(a.main);
  const wind = objectOr(a.wind);
  return {
    ts,
    temp: main.temp,
    feelsLike: main.feels_like,
    humidity: main.humidity,
    pressure: main.pressure,
    windSpeed: numberOr(wind.speed, 0),
    windDeg: numberOr(wind.deg, 0),
    windGust: numberOr(wind.gust, 0),
    clouds: numberOr(objectOr(a.clouds).all, 0),
    rain: precipitation(a.rain),
    snow: precipitation(a.snow),
    visibility: finite(a.visibility) ? a.visibility : null,
  };
}

const young = (now) => (entry) => entry && typeof entry === 'object' && finite(entry.ts) && now - entry.ts < HISTORY_MAX_AGE_MS;

// The history after a successful fetch at `now`, or null when it stays as it is (no `main`, or
// the newest entry is under ten minutes old).
export function addHistoryEntry(history, answer, now) {
  if (!answer || typeof answer !== 'object' || !answer.main || typeof answer.main !== 'object') return null;
  const newest = history.at(-1);
  if (newest && now - newest.ts < HISTORY_SPACING_MS) return null;
  return [...history, historyEntry(answer, now)].slice(-HISTORY_MAX_ENTRIES).filter(young(now));
}

// The stored history text: entries younger than a day; anything that is not an array gives an
// empty history. Text that is not JSON throws.
export function parseHistory(text, now) {
  if (text === null || text === undefined) return [];
  const value = JSON.parse(text);
  return Array.isArray(value) ? value.filter(young(now)) : [];
}

// "over 2h 5m" for the span from the first to the last entry; empty under a minute.
export function historySpanText(history, t) {
  if (history.length < 2) return '';
  const minutes = Math.floor((history.at(-1).ts - history[0].ts) / 60_000);
  if (minutes < 1) return '';
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h && m) return t('weatherModal.spanHoursMinutes', { h, m });
  if (h) return t('weatherModal.spanHours', { h });
  return t('weatherModal.spanMinutes', { m });
}

export function visibilityText(metres) {
  if (!finite(metres)) return MISSING;
  if (metres >= 1000) return `${(metres / 1000).toFixed(1)} km`;
  return `${Math.round(metres)} m`;
}
