import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as rules from '../js/components/card-rules.js';
import * as gauge from '../js/components/speed-gauge.js';

test('metric bar width against the maximum', () => {
  const cases = [
    [450, 300, 100], [150, 300, 50], [0, 100, 0], ['—', 100, 0], ['0.00', 10, 0], ['2.5', 10, 25], [-5, 100, 0], [10, 0, 0],
  ];
  for (const [value, max, width] of cases) assert.equal(rules.barPercent(value, max), width, `${value}/${max}`);
  const maxes = [['300', 100, 300], ['abc', 100, 100], [null, 150, 150], ['0', 100, 100], ['-3', 100, 100], ['', 100, 100]];
  for (const [text, fallback, max] of maxes) assert.equal(rules.parseMax(text, fallback), max, String(text));
  assert.equal(rules.cardAriaLabel('Download', '450', 'Mbps'), 'Download: 450 Mbps');
  assert.equal(rules.cardAriaLabel('Satellites', '12', ''), 'Satellites: 12');
});

test('peak rules: beyond the peak, lower is better for latency, never for 0', () => {
  const cases = [
    [25, '30', true, true], [35, '30', true, false], [0, '30', true, false], [0, '—', false, false],
    [12, '—', false, true], [12, null, true, true], [12, '11.5', false, true], [11, '11.5', false, false],
    [-1, null, false, false], ['—', null, false, false],
  ];
  for (const [value, peak, lower, moves] of cases) {
    assert.equal(rules.peakBeaten(value, peak, lower), moves, `${value} vs ${peak} lower=${lower}`);
  }
  const texts = [['—', 'ms', '—'], ['12', 'ms', '12 ms'], ['12', '', '12'], [null, 'ms', '—'], ['n/a', 'Mbps', 'n/a'], ['0.50', '%', '0.50 %']];
  for (const [peak, unit, shown] of texts) assert.equal(rules.peakText(peak, unit), shown);
});

test('obstruction percent, source rows, marker button colours', () => {
  assert.equal(rules.obstructionPercentText(3.14159), '3.1%');
  assert.equal(rules.obstructionPercentText(0), '0.0%');
  assert.equal(rules.obstructionPercentText('n/a'), 'n/a');
  assert.equal(rules.obstructionPercentText(Number.NaN), '—');
  assert.equal(rules.sourceRow('', 'x'), null);
  assert.deepEqual(rules.sourceRow('gps', ''), { name: 'Saved', typeLabel: 'Saved', icon: null });
  assert.deepEqual(rules.sourceRow('serial', 'u-blox 7'), { name: 'u-blox 7', typeLabel: 'USB GPS', icon: 'serial' });
  assert.deepEqual(rules.sourceRow('nmea_udp', null), { name: 'UDP', typeLabel: 'UDP', icon: 'nmea_udp' });
  assert.deepEqual(rules.sourceRow('beacon', ''), { name: 'beacon', typeLabel: 'beacon', icon: null });
  assert.deepEqual(rules.sourceRow('manual', ''), { name: 'Manual', typeLabel: 'Manual', icon: null });
  assert.equal(rules.sourceStateClass('connected'), 'is-connected');
  assert.equal(rules.sourceStateClass('stale'), 'is-stale');
  assert.equal(rules.sourceStateClass('disconnected'), 'is-muted');
  assert.deepEqual(rules.markerButtonStyle('#f59e0b'), { color: '#f59e0b', background: '#f59e0b20', borderColor: '#f59e0b40' });
  assert.equal(rules.markerButtonStyle('red;background:url(x)').color, '#6b7280');
  assert.equal(rules.metricColour('purple'), 'cyan');
  assert.equal(rules.metricColour('emerald'), 'emerald');
});

test('gauge geometry: radius, boundaries, needle angle and segment spans', () => {
  assert.equal(gauge.GAUGE.radius, 104);
  assert.equal(gauge.B1, 333);
  assert.equal(gauge.B2, 441);
  const angles = [[0, 500, 225], [250, 500, 360], [500, 500, 495], [750, 500, 495], [-10, 100, 225], [40, 100, 333], [Number.NaN, 100, 225]];
  for (const [value, max, angle] of angles) assert.equal(gauge.valueAngle(value, max), angle, `${value}/${max}`);
  assert.deepEqual(gauge.segmentSpans(495), [[225, 333], [333, 441], [441, 495]]);
  assert.deepEqual(gauge.segmentSpans(300), [[225, 300], null, null]);
  assert.deepEqual(gauge.segmentSpans(400), [[225, 333], [333, 400], null]);
  assert.deepEqual(gauge.segmentSpans(225), [null, null, null]);
  assert.deepEqual(gauge.polar(0, 104), { x: 130, y: 26 });
  assert.deepEqual(gauge.polar(90, 104), { x: 234, y: 130 });
  assert.deepEqual(gauge.polar(180, 70), { x: 130, y: 200 });
});

test('gauge arcs: drawn backwards, large-arc flag past 180°, nothing for empty spans', () => {
  assert.equal(gauge.arcPath(225, 225), '');
  assert.equal(gauge.arcPath(300, 250), '');
  const full = gauge.arcPath(225, 495);
  const start = gauge.polar(495, 104);
  const end = gauge.polar(225, 104);
  assert.equal(full, `M ${start.x} ${start.y} A 104 104 0 1 0 ${end.x} ${end.y}`);
  assert.match(gauge.arcPath(225, 333), / 0 0 0 /);
  assert.match(gauge.arcPath(225, 406), / 0 1 0 /);
  const points = gauge.needlePoints(360).split(' ');
  assert.equal(points[0], '130,60', 'the tip at 70 px straight up');
  assert.equal(points.length, 3);
});

test('gauge readout, max text and ticks', () => {
  const readouts = [
    [99.95, { whole: '100', decimal: '.0' }], [100, { whole: '100', decimal: '' }], [750, { whole: '750', decimal: '' }],
    [42.36, { whole: '42', decimal: '.4' }], [0, { whole: '0', decimal: '.0' }], [100.4, { whole: '100', decimal: '' }],
    [149.5, { whole: '150', decimal: '' }],
  ];
  for (const [value, parts] of readouts) assert.deepEqual(gauge.readoutParts(value), parts, String(value));
  assert.equal(gauge.maxText(750), '750.0');
  assert.equal(gauge.maxText(0), '—');
  const t = gauge.ticks(500);
  assert.equal(t.length, 11);
  assert.deepEqual(t.filter((x) => x.major).map((x) => x.label.text), ['0', '100', '200', '300', '400', '500']);
  assert.equal(t[1].major, false);
  assert.equal(t[1].label, null);
  assert.equal(t[10].angle, 495);
  assert.equal(t[0].width, 2);
  assert.equal(t[1].width, 1);
  assert.deepEqual(t[0].from, gauge.polar(225, 92));
  assert.deepEqual(t[1].from, gauge.polar(252, 96));
  assert.equal(gauge.easeOut(0), 0);
  assert.equal(gauge.easeOut(1), 1);
  assert.equal(gauge.easeOut(0.5), 0.875);
});

test('the language menu opens inside the window', async () => {
  const { menuPlacement } = await import('../js/components/menu-placement.js');
  const cases = [
    // [button rect, window w, h, expected]
    [{ top: 20, bottom: 50, right: 900 }, 1280, 720, { top: 56, left: 420, width: 480, maxHeight: 520 }],
    // Near the bottom: opens above, as tall as the room there allows.
    [{ top: 660, bottom: 690, right: 300 }, 1280, 720, { top: 134, left: 8, width: 480, maxHeight: 520 }],
    // A narrow window: the menu shrinks to the window less the margins.
    [{ top: 20, bottom: 50, right: 300 }, 400, 600, { top: 56, left: 8, width: 384, maxHeight: 520 }],
    // A button at the right edge: the menu is pulled back inside.
    [{ top: 20, bottom: 50, right: 1300 }, 1280, 720, { top: 56, left: 792, width: 480, maxHeight: 520 }],
  ];
  for (const [rect, w, h, expected] of cases) {
    const got = menuPlacement(rect, w, h);
    assert.deepEqual(got, expected, JSON.stringify(rect));
    assert.ok(got.left >= 8 && got.left + got.width <= w - 8);
    assert.ok(got.top >= 0 && got.top + got.maxHeight <= h);
  }
});
