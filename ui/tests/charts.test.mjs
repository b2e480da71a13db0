import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chartBucketMs, insertGapBreaks, rotateRing, historyToPoints, mergeStoreAndDish, storeRowsToPoints,
  bucketedToSeries, overviewRefinement, pointCap, streamTiming, modeForRange, withOpacity, nearestIndex,
  describeChart, markerAnnotations, brushRange, yMaxFor, niceAxis, evenTicks, pointStats, telemetryValue, formatSeriesValue, SERIES,
  FOOTERS, offsetText,
} from '../js/charts/series.js';
import { backfillLiveCharts, queryArchive, loadArchiveOverview } from '../js/charts/live-charts.js';

const MIN = 60000;

test("footer marks in the language's units, parts held together", () => {
  const en = { h: 'h', m: 'm', s: 's' };
  const ja = { h: '時間', m: '分', s: '秒' };
  const cases = [
    [-675, en, '-11m\u00a015s'], [-900, en, '-15m'], [-30, en, '-30s'], [-5400, en, '-1h\u00a030m'], [-86400, en, '-24h'],
    [-675, ja, '-11分\u00a015秒'], [-90, { h: 'h', m: 'min', s: 's' }, '-1min\u00a030s'],
  ];
  for (const [seconds, units, text] of cases) assert.equal(offsetText(seconds, units), text, `${seconds}`);
  // Every range ends at now and runs oldest first.
  for (const marks of Object.values(FOOTERS)) {
    assert.equal(marks.at(-1), 0);
    assert.ok(marks.every((v, i) => i === 0 || v > marks[i - 1]));
  }
});

test('chartBucketMs by span', () => {
  const cases = [
    [15, 0], [60, 10_000], [360, 30_000], [1440, 120_000], [10_080, 720_000], [20_160, 1_440_000],
    [43_200, 2_880_000], [43_201, 5_760_000], [1, 0], [16, 10_000], [86_400, 5_760_000],
  ];
  for (const [minutes, bucket] of cases) assert.equal(chartBucketMs(0, minutes * MIN), bucket, `${minutes} min`);
});

test('gap breaks: a null just after the earlier point when further apart than the threshold', () => {
  const b = 4800;
  const pts = [{ x: 0, y: 1 }, { x: 2 * b, y: 2 }, { x: 4 * b + 1, y: 3 }];
  assert.deepEqual(insertGapBreaks(pts, 2 * b), [
    { x: 0, y: 1 }, { x: 2 * b, y: 2 }, { x: 2 * b + 1, y: null }, { x: 4 * b + 1, y: 3 },
  ]);
  assert.deepEqual(insertGapBreaks([], 10), []);
  assert.deepEqual(insertGapBreaks([{ x: 5, y: 1 }], 10), [{ x: 5, y: 1 }]);
});

test('dish history ring: rotated by current (text), oldest first, placed one second apart ending now', () => {
  const values = Array.from({ length: 900 }, (_, i) => i);
  assert.equal(rotateRing(values, '300')[0], 300);
  assert.equal(rotateRing(values, '300').at(-1), 299);
  assert.deepEqual(rotateRing([1, 2, 3], 4), [2, 3, 1], 'modulo the length');
  assert.deepEqual(rotateRing([1, 2, 3], undefined), [1, 2, 3]);

  const now = 10_000_000;
  const answer = {
    dishGetHistory: {
      current: '300',
      downlinkThroughputBps: values.map((v) => String(v * 1_000_000)),
      uplink_throughput_bps: values.map((v) => v * 1_000_000),
      popPingDropRate: values.map(() => 0.01),
      popPingLatencyMs: values,
      powerIn: values.map((v) => v / 10),
      outages: [{ cause: 'NO_SCHEDULE' }],
    },
  };
  const h = historyToPoints(answer, now);
  assert.deepEqual(h.points.download[0], { x: now - 899_000, y: 300 });
  assert.deepEqual(h.points.download.at(-1), { x: now, y: 299 });
  assert.equal(h.points.upload.at(-1).y, 299, 'snake_case array read');
  assert.equal(h.points.droprate[0].y, 1, 'drop rate in percent');
  assert.equal(h.power, 29.9, 'the last rotated power');
  assert.equal(h.eventLog, null);
  assert.equal(h.outages.length, 1);
});

test('store/dish merge: a store point in the same whole second as a dish point is dropped', () => {
  const t0 = Date.UTC(2026, 0, 1, 10, 0, 0);
  const store = [{ x: t0 + 400, y: 1 }, { x: t0 + 1600, y: 2 }, { x: t0 + 5000, y: 3 }];
  const dish = [{ x: t0 + 200, y: 10 }, { x: t0 + 1000, y: 11 }];
  // 10:00:00.4 and 10:00:00.2 round alike; 10:00:01.6 rounds to :02 and stays.
  assert.deepEqual(mergeStoreAndDish(store, dish), [
    { x: t0 + 200, y: 10 }, { x: t0 + 1000, y: 11 }, { x: t0 + 1600, y: 2 }, { x: t0 + 5000, y: 3 },
  ]);
  assert.deepEqual(mergeStoreAndDish([{ x: t0 + 600, y: 1 }], [{ x: t0 + 200, y: 2 }]).length, 2, '.6 rounds up: kept');
  assert.deepEqual(mergeStoreAndDish([], dish), dish);
  assert.deepEqual(mergeStoreAndDish(store, []), store);
});

test('store rows and bucketed rows to series; the latency band; nulls skipped', () => {
  const rows = [
    { timestamp: 1000, download: 10, upload: null, latency: 30, dropRate: 0.5, power: 40, latencyMin: 20, latencyMax: 50 },
    { timestamp: 30000, download: 12, upload: 2, latency: null, dropRate: 0, power: 41, latencyMin: null, latencyMax: null },
  ];
  const p = storeRowsToPoints(rows);
  assert.deepEqual(p.upload, [{ x: 30000, y: 2 }]);
  assert.deepEqual(p.droprate.map((q) => q.y), [0.5, 0]);
  const b = bucketedToSeries(rows, 10000);
  assert.deepEqual(b.series.download, [{ x: 1000, y: 10 }, { x: 1001, y: null }, { x: 30000, y: 12 }]);
  assert.deepEqual(b.latencyMin, [{ x: 1000, y: 20 }]);
});

test('archive overview refinement: data only in the last 3 days reloads with the 3-day bucket', () => {
  const to = 100 * 86_400_000;
  const from = to - 5_184_000_000;
  const b = chartBucketMs(from, to);
  assert.equal(b, 5_760_000);
  const first = to - 3 * 86_400_000;
  const download = [{ x: first, y: 1 }, { x: first + 1, y: null }, { x: to - 1000, y: 2 }];
  assert.equal(overviewRefinement(download, from, to, b), 720_000);
  assert.equal(overviewRefinement([{ x: from, y: 1 }, { x: to, y: 1 }], from, to, b), null, 'whole span: keep');
  assert.equal(overviewRefinement([{ x: from, y: null }], from, to, b), null, 'no values: keep');
});

test('archive loading through an injected query: bucket, refinement, gap threshold for raw data', async () => {
  const calls = [];
  const to = 100 * 86_400_000;
  const from = to - 5_184_000_000;
  const rows = [{ timestamp: to - 86_400_000, download: 5 }, { timestamp: to - 1000, download: 6 }];
  const query = async (id, f, t, bucket) => {
    calls.push([id, f, t, bucket]);
    return rows;
  };
  const overview = await loadArchiveOverview('dish-1', from, to, { queryChartArchive: query });
  assert.deepEqual(calls.map((c) => c[3]), [5_760_000, 720_000]);
  assert.equal(overview.bucket, 720_000);
  assert.ok(calls.every(([, f, t]) => Number.isInteger(f) && Number.isInteger(t)));
  const raw = await queryArchive('dish-1', 0, 10 * MIN, 0, { queryChartArchive: async () => [
    { timestamp: 0, download: 1 }, { timestamp: 5000, download: 1 }, { timestamp: 10001, download: 1 },
  ] });
  assert.equal(raw.series.download.filter((q) => q.y === null).length, 1, 'raw data breaks at 5 s');
});

test('streaming backfill: store and dish joined, answer carries the power; nothing at all fails', async () => {
  const now = Date.now();
  const history = {
    dishGetHistory: {
      current: 2,
      downlinkThroughputBps: [3e6, 1e6, 2e6],
      uplinkThroughputBps: [1, 1, 1],
      popPingLatencyMs: [20, 21, 22],
      popPingDropRate: [0, 0, 0],
      powerIn: [30, 31, 32],
    },
  };
  const storeRows = [{ timestamp: now - 600_000, download: 50, power: 33 }];
  const result = await backfillLiveCharts('dish-1', {
    queryChartBackfill: async () => storeRows,
    dishRequest: async () => history,
  });
  assert.equal(result.success, true);
  assert.equal(result.power, 31, 'last rotated powerIn value');
  const empty = await backfillLiveCharts('dish-1', {
    queryChartBackfill: async () => [],
    dishRequest: async () => { throw 'gRPC error: status: Unavailable, message: "down"'; },
  });
  assert.deepEqual(empty, { success: false, power: 0 });
});

test('point caps, stream timing and range modes', () => {
  const { refresh, delay } = streamTiming(1000);
  assert.deepEqual([refresh, delay], [1000, 1500]);
  assert.equal(pointCap(5, delay), 300 + 2 + 1);
  assert.equal(pointCap(15, streamTiming(2000).delay), 900 + 3 + 1);
  assert.deepEqual([2, 5, 15, 60, 360, 1440, 'archive', 30].map(modeForRange),
    ['stream', 'stream', 'stream', 'snapshot', 'snapshot', 'snapshot', 'archive', null]);
});

test('colours, hover search, value texts and y maxima', () => {
  assert.equal(withOpacity('#22d3ee', 0.25), 'rgba(34, 211, 238, 0.25)');
  assert.equal(withOpacity('rgb(1, 2, 3)', 0.18), 'rgba(1, 2, 3, 0.18)');
  assert.equal(withOpacity('rgba(1, 2, 3, 0.9)', 0.5), 'rgba(1, 2, 3, 0.5)');
  const pts = [0, 1000, 2000, 3000, 4000].map((x) => ({ x, y: 1 }));
  assert.equal(nearestIndex(pts, 2400, true), 2);
  assert.equal(nearestIndex(pts, 2600, false), 3);
  assert.equal(nearestIndex([], 5), -1);
  const [download, , latency, droprate, power] = SERIES;
  assert.equal(formatSeriesValue(download, 12.345), '12.3 Mbps');
  assert.equal(formatSeriesValue(latency, 31.6), '32 ms');
  assert.equal(formatSeriesValue(droprate, 0.256), '0.26%');
  assert.equal(formatSeriesValue(power, null), '—');
  assert.equal(telemetryValue({ dropRate: 1.5 }, 'droprate'), 1.5);
  assert.equal(telemetryValue({}, 'power'), 0, 'a missing power counts as 0');
  assert.equal(yMaxFor([{ x: 0, y: 500 }], 300), 600, '550 rounds up to a top of three 200 steps');
  assert.equal(yMaxFor([{ x: 0, y: null }], 300), 300);
  assert.deepEqual(pointStats([{ y: 1 }, { y: null }, { y: 3 }]), { current: 3, min: 1, max: 3, avg: 2 });
});

test('accessible description, marker annotations and the brush threshold', () => {
  const text = describeChart('Latency', [
    { label: 'Latency', data: [{ x: 0, y: 10 }, { x: 60000, y: 30 }] },
    { label: '__latencyMax', data: [{ x: 0, y: 99 }] },
    { label: 'Empty', data: [{ x: 0, y: null }] },
  ], (ms) => (ms === 0 ? '10:00' : '10:01'));
  assert.equal(text, 'Latency from 10:00 to 10:01. Latency: average 20.0, peak 30.0.');
  assert.equal(describeChart('', [], () => ''), 'Chart.');

  const markers = [{ timestamp: 950, label: 'A', colorName: 'red' }, { timestamp: 100, label: 'B' }, { timestamp: 500 }];
  const ann = markerAnnotations(markers, true, { min: 0, max: 1000 }, { colourOf: (m) => m.colorName ?? 'gray' });
  assert.deepEqual(Object.keys(ann), ['marker0', 'marker1', 'marker2']);
  assert.equal(ann.marker0.value, 950);
  assert.equal(ann.marker0.borderWidth, 2);
  assert.equal(ann.marker0.label.xAdjust, -30);
  assert.equal(ann.marker1.label.xAdjust, 30);
  assert.equal(ann.marker2.label.xAdjust, 0);
  assert.equal(ann.marker1.borderColor, 'gray');
  assert.equal(markerAnnotations(markers, false).marker0.label, undefined);

  const toTime = (px) => px * 1000.4;
  assert.equal(brushRange(100, 104, toTime), null, 'a 4 px drag zooms nothing');
  assert.deepEqual(brushRange(110, 100, toTime), { from: 100040, to: 110044 }, 'ordered, whole ms');
});

test('y axes get round, even ticks', () => {
  // [largest value, intervals, top, step]
  const cases = [
    [13.8, 3, 15, 5], [55, 3, 60, 20], [300, 3, 300, 100], [330, 3, 400, 200], [2, 3, 2, 1],
    [0.042, 3, 0.06, 0.02], [165, 3, 200, 100], [550, 7, 600, 100], [1, 3, 1, 0.5], [0, 3, 1, 0.5],
  ];
  for (const [value, intervals, max, step] of cases) {
    assert.deepEqual(niceAxis(value, intervals), { max, step }, `${value}/${intervals}`);
    const ticks = evenTicks(max, intervals);
    assert.ok(ticks, `${max} gives even ticks`);
    assert.equal(ticks[0], 0);
    assert.equal(ticks.at(-1), max);
    assert.ok(ticks.length - 1 <= intervals);
    const gaps = ticks.slice(1).map((v, i) => Number((v - ticks[i]).toPrecision(9)));
    assert.ok(gaps.every((g) => g === gaps[0]), `${ticks}`);
  }
  assert.equal(evenTicks(13.8, 3), null, 'a top that is not a whole number of steps keeps the library ticks');
});

test('streaming frame rate: the scroll pace in device pixels, at most the cap', async () => {
  const { scrollFrameRate } = await import('../js/charts/plugins.js');
  const cases = [
    // width px, pixel ratio, window ms, frames a second
    [1000, 1, 15 * MIN, 1000 / 900],
    [1000, 2, 15 * MIN, 2000 / 900],
    [600, 1, 2 * MIN, 5],
    [1200, 1, 2 * MIN, 10], // 10 px a second: the cap
    [3000, 2, 2 * MIN, 10],
    [100, 1, 15 * MIN, 0.2], // never slower than one frame in five seconds
    [0, 1, 15 * MIN, 10], // not laid out yet: the cap
  ];
  for (const [width, ratio, duration, fps] of cases) {
    assert.ok(Math.abs(scrollFrameRate(width, ratio, duration) - fps) < 1e-9, `${width}px x${ratio} over ${duration} ms`);
  }
});
