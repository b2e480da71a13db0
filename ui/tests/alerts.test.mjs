// The alerts list: entries from the dish's history and the page, their order, the status line,
// counts and the table's texts.
import './support/tables.mjs';
import { test, before } from 'node:test';
import { initI18n } from '../js/core/i18n.js';
import assert from 'node:assert/strict';
import {
  GPS_EPOCH_NS,
  addAppEntry,
  buildEntries,
  counts,
  dateTimeText,
  durationText,
  entryName,
  filterEntries,
  severityLabel,
  statusLine,
  toBigNs,
} from '../js/panels/alerts/model.js';

const NOW = Date.UTC(2026, 11, 16, 12, 0, 0);
const S = 1_000_000_000n;

// An outage ending `endedAgo` seconds before NOW, lasting `duration` seconds (GPS-time start).
function outage(endedAgo, duration, extra = {}) {
  const endUnixNs = BigInt(NOW) * 1_000_000n - BigInt(endedAgo) * S;
  const startGpsNs = endUnixNs - BigInt(duration) * S - GPS_EPOCH_NS;
  return { cause: 'NO_SCHEDULE', startTimestampNs: String(startGpsNs), durationNs: String(BigInt(duration) * S), didSwitch: false, ...extra };
}

// An event-log event that started `ago` seconds before the dish's clock, which reads `current`.
function eventLog(events) {
  const current = 5_000_000n * S;
  return {
    currentTimestampNs: String(current),
    events: events.map(([severity, reason, ago, duration]) => ({
      severity,
      reason,
      startTimestampNs: String(current - BigInt(ago) * S),
      durationNs: String(BigInt(duration) * S),
    })),
  };
}

before(async () => {
  await initI18n('en');
});

test('entries from all three sources, newest first by real time, outages shifted from GPS time', () => {
  const entries = buildEntries({
    eventLog: eventLog([['EVENT_SEVERITY_WARNING', 'EVENT_REASON_THERMAL_THROTTLE', 600, 10]]),
    outages: [outage(3600, 20), outage(100, 5, { cause: 'OBSTRUCTED', didSwitch: true })],
    appEntries: [{ severity: 'EVENT_SEVERITY_INFO', message: 'Dish hardware self-test recovered', time: NOW - 50_000 }],
    nowMs: NOW,
  });
  assert.deepEqual(entries.map(entryName), ['Dish hardware self-test recovered', 'Obstructed', 'Thermal Throttle', 'No schedule']);
  assert.equal(entries[1].wallMs, NOW - 105_000);
  assert.equal(entries[2].wallMs, NOW - 600_000);
  assert.deepEqual(counts(entries), { events: 2, outages: 2 });
  assert.deepEqual(filterEntries(entries, 'outages').map((e) => e.cause), ['OBSTRUCTED', 'NO_SCHEDULE']);
  assert.equal(filterEntries(entries, 'events').length, 2);
  // An event log without the dish's clock gives dates to nothing.
  const undated = buildEntries({ eventLog: { events: [{ severity: 'EVENT_SEVERITY_ERROR', startTimestampNs: 'x' }] }, outages: null, appEntries: [], nowMs: NOW });
  assert.equal(undated[0].wallMs, null);
  assert.equal(undated[0].startNs, 0n);
  // An event-log entry that reports an outage is named, filtered and counted as one.
  const logged = buildEntries({ eventLog: eventLog([['EVENT_SEVERITY_WARNING', 'EVENT_REASON_OUTAGE_OBSTRUCTED', 60, 5]]), outages: [], appEntries: [], nowMs: NOW });
  assert.equal(entryName(logged[0]), 'Obstructed');
  assert.deepEqual(counts(logged), { events: 0, outages: 1 });
  assert.deepEqual([filterEntries(logged, 'outages').length, filterEntries(logged, 'events').length], [1, 0]);
});

test('status line: trouble that ended under 300 s ago, else the total downtime', () => {
  const cases = [
    [[outage(299, 30)], { level: 'warning', ageSeconds: 299 }],
    [[outage(300, 30)], { level: null, downtimeSeconds: 30 }],
    [[outage(60, 1), outage(10, 2, { cause: 'X' })], { level: 'warning', name: 'X', ageSeconds: 10, downtimeSeconds: 3 }],
  ];
  for (const [outages, expected] of cases) {
    const line = statusLine(buildEntries({ eventLog: null, outages, appEntries: [], nowMs: NOW }), NOW);
    for (const [key, value] of Object.entries(expected)) assert.equal(line[key], value, `${key} for ${JSON.stringify(outages)}`);
  }
  // A recent error event outranks an older outage; a recent advisory is no trouble.
  const withError = buildEntries({ eventLog: eventLog([['EVENT_SEVERITY_ERROR', 'EVENT_REASON_MOTORS_STUCK', 40, 5]]), outages: [outage(200, 10)], appEntries: [], nowMs: NOW });
  assert.deepEqual([statusLine(withError, NOW).level, statusLine(withError, NOW).name], ['error', 'Motors Stuck']);
  const advisory = buildEntries({ eventLog: eventLog([['EVENT_SEVERITY_ADVISORY', 'EVENT_REASON_ROAMING', 40, 5]]), outages: [], appEntries: [], nowMs: NOW });
  assert.equal(statusLine(advisory, NOW).level, null);
});

test('table texts: durations, severities, dates; at most 100 page entries', () => {
  for (const [ns, text] of [[400_000_000n, '<1s'], [59n * S, '59s'], [125n * S, '2m 5s'], [3725n * S, '1h 2m'], ['junk', '<1s']]) {
    assert.equal(durationText(ns), text, String(ns));
  }
  for (const [severity, label] of [['EVENT_SEVERITY_WARNING', 'Warning'], ['EVENT_SEVERITY_ADVISORY', 'Advisory'], ['EVENT_SEVERITY_SOME_THING', 'Some Thing'], ['', 'Info'], ['EVENT_SEVERITY_UNKNOWN', null]]) {
    assert.equal(severityLabel(severity), label);
  }
  const local = new Date(2026, 0, 2, 3, 4, 5).getTime();
  assert.equal(dateTimeText(local), '02/01/2026 03:04:05');
  assert.equal(dateTimeText(null), '—');
  assert.equal(toBigNs('12345678901234567890'), 12345678901234567890n);
  let list = [];
  for (let i = 0; i < 101; i += 1) list = addAppEntry(list, { severity: 'EVENT_SEVERITY_INFO', message: `m${i}`, time: i });
  assert.equal(list.length, 100);
  assert.equal(list[0].message, 'm1');
});
