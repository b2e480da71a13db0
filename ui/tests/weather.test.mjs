// The weather's rules: link risk, wind units and compass points, dew point, the card's texts and
// the 24-hour history.
import './support/tables.mjs';
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { initI18n, t } from '../js/core/i18n.js';
import {
  addHistoryEntry,
  assessWeatherRisk,
  cardView,
  compassKey,
  conditionIcon,
  conditionText,
  convertWindSpeed,
  dewPoint,
  historySpanText,
  isPosition,
  parseHistory,
  riskBars,
  temperatureText,
  visibilityText,
} from '../js/features/weather/model.js';

before(async () => {
  await initI18n('en');
});

test('risk levels: strictly above a threshold, 3h amounts when 1h is missing, the worst level wins', () => {
  const cases = [
    [{}, 'normal', []],
    [{ rain: { '1h': 1 } }, 'normal', []],
    [{ rain: { '1h': 1.1 } }, 'warning', [['rain', 'warning', 1.1]]],
    [{ rain: { '1h': 4 } }, 'warning', [['rain', 'warning', 4]]],
    [{ rain: { '1h': 4.01 } }, 'danger', [['rain', 'danger', 4.01]]],
    [{ rain: { '3h': 2 } }, 'warning', [['rain', 'warning', 2]]],
    // The last hour's amount counts even when it is lower than the three hours'.
    [{ rain: { '1h': 0.5, '3h': 5 } }, 'normal', []],
    [{ snow: { '1h': 0.5 } }, 'normal', []],
    [{ snow: { '3h': 0.6 } }, 'warning', [['snow', 'warning', 0.6]]],
    [{ snow: { '1h': 2.5 } }, 'danger', [['snow', 'danger', 2.5]]],
    [{ wind: { speed: 10 } }, 'normal', []],
    [{ wind: { speed: 15 } }, 'warning', [['wind', 'warning', 15]]],
    [{ wind: { speed: 15.5 } }, 'danger', [['wind', 'danger', 15.5]]],
    [{ rain: { '1h': 2 }, wind: { speed: 16 } }, 'danger', [['rain', 'warning', 2], ['wind', 'danger', 16]]],
    [{ clouds: { all: 100 } }, 'normal', []],
  ];
  for (const [answer, level, risks] of cases) {
    const got = assessWeatherRisk(answer, { windUnit: 'ms' });
    assert.equal(got.level, level, JSON.stringify(answer));
    assert.deepEqual(got.risks.map((r) => [r.type, r.level, r.value]), risks, JSON.stringify(answer));
  }
  assert.deepEqual(assessWeatherRisk(null), { level: 'normal', risks: [] });
  assert.equal(assessWeatherRisk({ rain: { '1h': 2 } }).risks[0].unit, 'mm/h');
});

test('a wind risk is reported in the chosen unit', () => {
  const cases = [
    ['mph', 26.8, 'mph'],
    ['kmh', 43.2, 'km/h'],
    ['knots', 23.3, 'kn'],
    ['ms', 12, 'm/s'],
    ['', 12, 'm/s'],
  ];
  for (const [unit, value, label] of cases) {
    const [risk] = assessWeatherRisk({ wind: { speed: 12 } }, { windUnit: unit }).risks;
    assert.deepEqual([risk.level, risk.value, risk.unit], ['warning', value, label], unit);
  }
});

test('wind speeds convert with one decimal; temperatures round in the chosen unit', () => {
  assert.equal(convertWindSpeed(10, 'ms'), '10.0');
  assert.equal(convertWindSpeed(10, 'mph'), '22.4');
  assert.equal(convertWindSpeed(10, 'kmh'), '36.0');
  assert.equal(convertWindSpeed(10, 'knots'), '19.4');
  assert.equal(convertWindSpeed(10, 'furlongs'), '10.0');
  assert.equal(convertWindSpeed(undefined, 'mph'), '0.0');
  assert.equal(temperatureText(20.5, 'C'), '21°C');
  assert.equal(temperatureText(-0.4, 'C'), '0°C');
  assert.equal(temperatureText(20, 'F'), '68°F');
  assert.equal(temperatureText(20, ''), '20°C');
  assert.equal(temperatureText(null, 'C'), '—');
});

test('compass points: sixteen, rounding halfway up, any angle', () => {
  const cases = [
    [0, 'n'], [11.24, 'n'], [11.25, 'nne'], [22.5, 'nne'], [45, 'ne'], [90, 'e'], [180, 's'],
    [202.5, 'ssw'], [270, 'w'], [337.5, 'nnw'], [348.74, 'nnw'], [348.75, 'n'], [349, 'n'],
    [360, 'n'], [450, 'e'], [-90, 'w'], [-11.25, 'n'], [720 + 135, 'se'],
  ];
  for (const [deg, key] of cases) assert.equal(compassKey(deg), key, String(deg));
  assert.equal(compassKey(undefined), null);
  assert.equal(compassKey(NaN), null);
  assert.equal(t(`weather.compass.${compassKey(349)}`), 'N');
});

test('dew point by the Magnus formula', () => {
  assert.equal(Math.round(dewPoint(20, 50) * 100) / 100, 9.25);
  assert.equal(temperatureText(dewPoint(20, 50), 'C'), '9°C');
  assert.equal(temperatureText(dewPoint(20, 50), 'F'), '49°F');
  // Saturated air: the dew point is the temperature.
  assert.ok(Math.abs(dewPoint(15, 100) - 15) < 1e-9);
  // Without a humidity, 50 % is assumed.
  assert.equal(dewPoint(20, undefined), dewPoint(20, 50));
  assert.equal(dewPoint(undefined, 50), null);
  assert.equal(dewPoint(20, 0), null);
});

test('positions are finite pairs, zero included', () => {
  assert.equal(isPosition({ lat: 0, lon: 0 }), true);
  assert.equal(isPosition({ lat: 0, lon: 12.5 }), true);
  assert.equal(isPosition({ lat: 51.5, lon: 0 }), true);
  assert.equal(isPosition({ lat: null, lon: 1 }), false);
  assert.equal(isPosition({ lat: NaN, lon: 1 }), false);
  assert.equal(isPosition(null), false);
});

test('history: ten-minute spacing, at most 96 entries, nothing a day old', () => {
  const answer = { main: { temp: 10, humidity: 80, pressure: 1010 }, wind: { speed: 3 }, rain: { '3h': 1.5 } };
  const t0 = 1_700_000_000_000;
  let history = addHistoryEntry([], answer, t0);
  assert.equal(history.length, 1);
  assert.deepEqual(history[0], {
    ts: t0, temp: 10, feelsLike: undefined, humidity: 80, pressure: 1010, windSpeed: 3, windDeg: 0, windGust: 0,
    clouds: 0, rain: 1.5, snow: 0, visibility: null,
  });
  assert.equal(addHistoryEntry(history, answer, t0 + 9 * 60_000), null);
  history = addHistoryEntry(history, answer, t0 + 10 * 60_000);
  assert.equal(history.length, 2);
  assert.equal(addHistoryEntry(history, { name: 'no main' }, t0 + 60 * 60_000), null);

  // 96 entries a quarter of an hour apart (just under a day); the 97th pushes out the oldest.
  let full = [];
  for (let i = 0; i < 96; i += 1) full = addHistoryEntry(full, answer, t0 + i * 900_000);
  assert.equal(full.length, 96);
  const next = addHistoryEntry(full, answer, t0 + 96 * 900_000);
  assert.equal(next.length, 96);
  assert.equal(next[0].ts, t0 + 900_000);

  // An entry exactly a day old goes at the next addition.
  const old = [{ ts: t0 }, { ts: t0 + 3_600_000 }];
  assert.deepEqual(addHistoryEntry(old, answer, t0 + 86_400_000).map((e) => e.ts), [t0 + 3_600_000, t0 + 86_400_000]);
});

test('history load keeps entries younger than a day; other values give an empty history', () => {
  const now = 1_700_000_000_000;
  const text = JSON.stringify([{ ts: now - 86_400_000 }, { ts: now - 86_399_999 }, { ts: 'x' }, null, { ts: now }]);
  assert.deepEqual(parseHistory(text, now).map((e) => e.ts), [now - 86_399_999, now]);
  assert.deepEqual(parseHistory('{"ts":1}', now), []);
  assert.deepEqual(parseHistory(null, now), []);
  assert.throws(() => parseHistory('[{', now));
});

test('history span and readings texts', () => {
  const at = (min) => ({ ts: min * 60_000 });
  assert.equal(historySpanText([at(0)], t), '');
  assert.equal(historySpanText([at(0), { ts: 59_999 }], t), '');
  assert.equal(historySpanText([at(0), at(45)], t), 'over 45m');
  assert.equal(historySpanText([at(0), at(120)], t), 'over 2h');
  assert.equal(historySpanText([at(0), at(125)], t), 'over 2h 5m');
  assert.equal(t('weatherModal.readings', { count: 1 }), '1 reading');
  assert.equal(t('weatherModal.readings', { count: 3 }), '3 readings');
});

test('condition texts, icons and visibility', () => {
  assert.equal(conditionText({ weather: [{ id: 500, description: 'light rain' }] }, t), 'Light rain');
  assert.equal(conditionText({ weather: [{ id: 999, description: 'odd sky' }] }, t), 'odd sky');
  assert.equal(conditionText({ weather: [{ id: 999, description: '' }] }, t), 'Unknown');
  assert.equal(conditionText({}, t), 'Unknown');
  assert.equal(conditionIcon('10d'), '🌦️');
  assert.equal(conditionIcon('10n'), '🌧️');
  assert.equal(conditionIcon('01n'), '🌙');
  assert.equal(conditionIcon(undefined), '☀️');
  assert.equal(conditionIcon('99x'), '☁️');
  assert.equal(visibilityText(10_000), '10.0 km');
  assert.equal(visibilityText(1000), '1.0 km');
  assert.equal(visibilityText(999.6), '1000 m');
  assert.equal(visibilityText(undefined), '—');
});

test('the card: rain line only with rain, risk text by level, wind in the chosen unit', () => {
  const fetchedAt = new Date(2026, 0, 2, 9, 5).getTime();
  const view = cardView(
    { main: { temp: 21.6, humidity: 40 }, wind: { speed: 12 }, rain: { '1h': 0.25 }, weather: [{ id: 800, icon: '01d' }] },
    { fetchedAt, tempUnit: 'C', windUnit: 'mph', t },
  );
  assert.deepEqual(
    [view.temp, view.desc, view.wind, view.humidity, view.rain, view.icon, view.updated, view.riskLevel, view.risk],
    ['22°C', 'Clear sky', '26.8 mph', '40%', 'Rain 0.3mm', '☀️', '09:05', 'warning', 'Moderate weather risk'],
  );
  const empty = cardView({}, { fetchedAt, tempUnit: 'F', windUnit: 'ms', t });
  assert.deepEqual([empty.temp, empty.wind, empty.humidity, empty.rain, empty.risk], ['32°F', '0.0 m/s', '0%', '', 'No weather impact']);
});

test('risk bars: width over twice the danger threshold, clamped, markers at the thresholds', () => {
  const bars = Object.fromEntries(riskBars({ rain: { '1h': 2 }, snow: { '1h': 9 }, wind: { speed: 16 }, clouds: { all: 75 } }).map((b) => [b.type, b]));
  assert.deepEqual([bars.rain.width, bars.rain.state], ['25.0', 'warning']);
  assert.deepEqual([bars.snow.width, bars.snow.state], ['100.0', 'danger']);
  assert.deepEqual([bars.wind.width, bars.wind.state], ['53.3', 'danger']);
  assert.deepEqual([bars.cloud.width, bars.cloud.state, bars.cloud.markers], ['75.0', 'normal', []]);
  assert.deepEqual(bars.rain.markers.map((m) => m.share), [12.5, 50]);
  assert.deepEqual(bars.wind.markers.map((m) => Math.round(m.share * 10) / 10), [33.3, 50]);
});
