import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as M from '../js/glance/model.js';

const point = (t, figures = {}, online = true) => ({ t, online, ...figures });
const chart = (id) => M.CHARTS.find((c) => c.id === id);
const context = { online: true, latencyGood: 60, latencyPoor: 150 };

test('texts: the given table first, then English, then the key', () => {
  const strings = { online: 'En ligne', quit: '', open: 7 };
  assert.equal(M.text(strings, 'online'), 'En ligne');
  assert.equal(M.text(strings, 'offline'), 'Offline');
  assert.equal(M.text(strings, 'quit'), 'Quit', 'an empty text falls back');
  assert.equal(M.text(strings, 'open'), 'Open Quilm Telemetry', 'a non-text falls back');
  assert.equal(M.text(strings, 'noSuchKey'), 'noSuchKey');
  assert.equal(M.text({}, 'toString'), 'toString', 'inherited names are not texts');
});

test('pill: first matching rule', () => {
  const cases = [
    [{ collecting: false, online: true, dishState: 'ONLINE' }, 'waiting'],
    [{ collecting: false, online: false, dishState: 'OBSTRUCTED' }, 'waiting'],
    [{ collecting: true, online: false, dishState: 'OBSTRUCTED' }, 'offline'],
    [{ collecting: true, online: true, dishState: 'OBSTRUCTED' }, 'obstructed'],
    [{ collecting: true, online: true, dishState: 'REBOOTING' }, 'rebooting'],
    [{ collecting: true, online: true, dishState: 'DISABLED' }, 'disabled'],
    [{ collecting: true, online: true, dishState: 'ONLINE' }, 'online'],
    [{ collecting: true, online: true, dishState: null }, 'online'],
  ];
  for (const [input, expected] of cases) assert.equal(M.cardState(input), expected, JSON.stringify(input));
  assert.deepEqual(['waiting', 'offline', 'online', 'obstructed'].map(M.isMutedState), [true, true, false, false]);
});

test('ring keeps the newest 300 points', () => {
  const ring = [];
  for (let i = 0; i < 301; i += 1) M.pushPoint(ring, point(i));
  assert.equal(ring.length, 300);
  assert.equal(ring[0].t, 1, 'the 301st point pushed out the oldest');
  assert.equal(ring[299].t, 300);
});

test('figures while online', () => {
  const points = [point(1, { download: 80, latency: 20, obstruction: 9 }),
    point(2, { download: 123.456, upload: 9.96, latency: 35.5, dropRate: 0.125, obstruction: 1.25, power: 42.6 })];
  assert.deepEqual(M.figures(points, true), {
    download: '123.5', upload: '10.0', latency: '36', latencyDot: 'good', dropRate: '0.13', power: '43 W', obstruction: '1.3%',
  });
});

test('latency figure and dot', () => {
  const cases = [
    [60, '60', 'good'], [60.4, '60', 'warn'], [149.9, '150', 'warn'], [150, '150', 'poor'], [900, '900', 'poor'],
    [0, '--', 'none'], [-3, '--', 'none'], [null, '--', 'none'], [undefined, '--', 'none'],
  ];
  for (const [latency, figure, dot] of cases) {
    const f = M.figures([point(1, { latency })], true);
    assert.equal(f.latency, figure, `latency ${latency}`);
    assert.equal(f.latencyDot, dot, `dot ${latency}`);
  }
  // Thresholds from the snapshot move the bounds.
  assert.equal(M.figures([point(1, { latency: 80 })], true, { latencyGood: 100, latencyPoor: 200 }).latencyDot, 'good');
  assert.equal(M.latencyQuality(Infinity, true), 'none');
});

test('figures while offline keep only the obstruction of the last online point', () => {
  const points = [point(1, { download: 50, upload: 5, latency: 30, dropRate: 1, power: 40, obstruction: 2.34 }),
    point(2, {}, false)];
  assert.deepEqual(M.figures(points, false), {
    download: '--', upload: '--', latency: '--', latencyDot: 'none', dropRate: '--', power: '--', obstruction: '2.3%',
  });
  assert.equal(M.figures([point(1, { download: 5 })], false).obstruction, '0.0%', 'no obstruction value');
  assert.equal(M.figures([point(1, {}, false)], false).obstruction, '--', 'never online');
  assert.equal(M.figures([], true).download, '--');
  assert.equal(M.figures([point(1, { download: NaN, obstruction: Infinity })], true).download, '--');
  assert.equal(M.figures([point(1, { obstruction: Infinity })], true).obstruction, '--');
});

test('number formats', () => {
  const cases = [[[1.25, 1], '1.3'], [[-0.01, 1], '0.0'], [[Infinity, 0], '--'], [['5', 1], '--'], [[null, 2], '--'], [[2, 2], '2.00']];
  for (const [[value, decimals], expected] of cases) assert.equal(M.fixed(value, decimals), expected, `${value}`);
  assert.equal(chart('chart-download').peak(9.94), '9.9 Mbps');
  assert.equal(chart('chart-download').peak(10), '10 Mbps');
  assert.equal(chart('chart-upload').peak(123.6), '124 Mbps');
  assert.equal(chart('chart-latency').peak(47.5), '48 ms');
  assert.equal(chart('chart-droprate').peak(0.5), '0.50%');
});

test('age of the newest point', () => {
  assert.equal(M.ageText([], 10_000, {}), '');
  assert.equal(M.ageText([point(10_000)], 11_400, {}), 'just now');
  assert.equal(M.ageText([point(10_000)], 12_000, {}), '2s ago');
  assert.equal(M.ageText([point(10_000)], 9_000, {}), 'just now', 'a point ahead of the clock counts as now');
  assert.equal(M.ageText([point(0), point(10_000)], 75_000, { secondsAgo: 'il y a {{n}} s' }), 'il y a 65 s');
});

test('chart scale: with and without a ceiling', () => {
  assert.equal(M.scaleTop(0), 1);
  assert.equal(M.scaleTop(100), 110.00000000000001);
  assert.equal(M.scaleTop(100, 150), 150);
  assert.equal(M.scaleTop(200, 150), 210);
  assert.equal(M.scaleTop(0, 2), 2);
  // The top of the scale maps to 2 from the top edge, zero to 2 above the bottom.
  assert.equal(M.yFor(50, 50, 34), 2);
  assert.equal(M.yFor(0, 50, 54), 52);
  assert.equal(M.xFor(1_000_000 - 300_000, 1_000_000), 0);
  assert.equal(M.xFor(1_000_000, 1_000_000), 292);
});

test('chart maths: window, scale, runs broken at offline points, dot and peak', () => {
  const now = 1_000_000;
  const points = [
    point(now - 400_000, { download: 999 }),           // outside the five minutes
    point(now - 300_000, { download: 10 }),            // left edge
    point(now - 150_000, { download: 20 }),
    point(now - 120_000, {}, false),                   // offline marker: a break
    point(now - 90_000, { download: null }),           // no value: a break
    point(now - 60_000, { download: 5 }),
    point(now, { download: 0 }),
  ];
  const model = M.chartModel(points, now, chart('chart-download'), context);
  assert.equal(model.max, 20, 'points before the window do not count');
  assert.equal(model.top, 22);
  assert.equal(model.runs.length, 2);
  const y = (v) => M.coord(54 - (v / 22) * 50 - 2);
  const rounded = model.runs.map((run) => run.map(([px, py]) => [M.coord(px), M.coord(py)]));
  assert.deepEqual(rounded, [[['0.0', y(10)], ['146.0', y(20)]], [['233.6', y(5)], ['292.0', '52.0']]]);
  assert.deepEqual(model.dot, [292, 52], 'the newest point has a value, zero included');
  assert.equal(model.peak, '20 Mbps');
  assert.deepEqual(model.guides.map((g) => g.y), [18, 36], 'two grid lines without marks');

  const markup = M.chartMarkup(model, chart('chart-download'));
  assert.equal((markup.match(/class="line"/g) || []).length, 2);
  assert.equal((markup.match(/class="area"/g) || []).length, 2);
  assert.match(markup, /d="M0\.0 29\.3L146\.0 6\.5"/, 'one decimal per coordinate');
  assert.match(markup, /class="area" d="M0\.0 54\.0L0\.0 29\.3L146\.0 6\.5L146\.0 54\.0Z"/, 'area closed down to the bottom');
  assert.match(markup, /<circle class="dot" cx="292\.0" cy="52\.0" r="2\.2"/);
  assert.match(markup, />20 Mbps<\/text>/);

  // Offline card or an offline newest point: no dot.
  assert.equal(M.chartModel(points, now, chart('chart-download'), { ...context, online: false }).dot, null);
  const ended = [...points, point(now, {}, false)];
  assert.equal(M.chartModel(ended, now, chart('chart-download'), context).dot, null);
});

test('chart edge cases: empty, a lone point, line-only latency with its marks', () => {
  const now = 500_000;
  const empty = M.chartModel([], now, chart('chart-upload'), context);
  assert.deepEqual([empty.top, empty.runs, empty.dot, empty.peak], [1, [], null, null]);
  assert.equal(M.chartMarkup(empty, chart('chart-upload')).match(/<line /g).length, 2);

  const lone = M.chartModel([point(now - 30_000, { upload: 4 }), point(now - 20_000, {}, false)], now,
    chart('chart-upload'), context);
  const markup = M.chartMarkup(lone, chart('chart-upload'));
  assert.match(markup, /class="line" d="M262\.8 (\S+)L262\.8 \1"/, 'a lone point still draws');
  assert.doesNotMatch(markup, /class="area"/);

  const latency = M.chartModel([point(now - 1000, { latency: 40 }), point(now, { latency: 55 })], now,
    chart('chart-latency'), context);
  assert.equal(latency.top, 150, 'the ceiling holds while the values stay below it');
  assert.equal(latency.guides.length, 1, 'only the mark below the top is drawn');
  assert.equal(latency.guides[0].colour, '--warning');
  assert.equal(latency.guides[0].y, M.yFor(60, 150, 34));
  const latencyMarkup = M.chartMarkup(latency, chart('chart-latency'));
  assert.doesNotMatch(latencyMarkup, /class="area"/, 'latency is line-only');
  assert.match(latencyMarkup, /stroke-dasharray="3 3" opacity="0\.5"/);

  const high = M.chartModel([point(now, { latency: 400 })], now, chart('chart-latency'), context);
  assert.equal(high.top, 420);
  assert.deepEqual(high.guides.map((g) => g.colour), ['--warning', '--error']);

  const drop = M.chartModel([point(now, { dropRate: 0 })], now, chart('chart-droprate'), context);
  assert.equal(drop.top, 2);
  assert.equal(drop.peak, null, 'no peak label at zero');
});

test('snapshot answers as an object or as JSON text', () => {
  const snap = { dark: null, online: true, points: [] };
  assert.deepEqual(M.readSnapshot(snap), snap);
  assert.deepEqual(M.readSnapshot(JSON.stringify(snap)), snap);
  assert.throws(() => M.readSnapshot('[1]'), /not an object/);
  assert.throws(() => M.readSnapshot(null), /not an object/);
  assert.throws(() => M.readSnapshot('{'), SyntaxError);
});
