// Alert notifications: the settings object the collector receives, the numbers typed into the
// section, and the texts of the notifications the page raises itself. Pure logic.

export const THRESHOLD_DEFAULTS = Object.freeze({ latencyMs: 150, obstructionPercent: 10, downloadMbps: 10 });

const numberOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

// The ten texts of the collector's notifications in the current language (`t`); the bodies
// with a value keep the literal "{value}", which the collector fills in.
export function notifyTexts(t) {
  return {
    connectionLost: t('notifications.connectionLost'),
    terminalOffline: t('notifications.terminalOffline'),
    connectionRestored: t('notifications.connectionRestored'),
    terminalBackOnline: t('notifications.terminalBackOnline'),
    highObstruction: t('notifications.highObstruction'),
    obstructionAt: t('notifications.obstructionAt', { value: '{value}' }),
    highLatency: t('notifications.highLatency'),
    latencyAt: t('notifications.latencyAt', { value: '{value}' }),
    slowDownload: t('notifications.slowDownload'),
    downloadAt: t('notifications.downloadAt', { value: '{value}' }),
  };
}

// The collector's alert settings, members in the order it documents. `texts` holds the ten
// translated texts; the bodies with a value keep the literal "{value}" for the collector.
export function buildNotifyConfig(settings, { windowActive, texts }) {
  const n = settings && typeof settings === 'object' ? settings : {};
  const thresholds = n.thresholds ?? {};
  const cooldowns = n.cooldowns ?? {};
  const timing = n.timing ?? {};
  return {
    enabled: n.enabled === true,
    onlyWhenInactive: Boolean(n.onlyWhenInactive),
    windowActive: Boolean(windowActive),
    connectivityOffline: Boolean(n.connectivity?.offline),
    connectivityOnline: Boolean(n.connectivity?.online),
    obstructionHigh: Boolean(n.obstruction?.high),
    latencyHigh: Boolean(n.latency?.high),
    downloadSlow: Boolean(n.download?.slow),
    obstructionPercent: numberOr(thresholds.obstructionPercent, 10),
    obstructionSustainSeconds: numberOr(thresholds.obstructionSustainSeconds, 300),
    latencyMs: numberOr(thresholds.latencyMs, 150),
    latencySustainSeconds: numberOr(thresholds.latencySustainSeconds, 120),
    downloadMbps: numberOr(thresholds.downloadMbps, 10),
    downloadSustainSeconds: numberOr(thresholds.downloadSustainSeconds, 60),
    obstructionCooldownMinutes: numberOr(cooldowns.obstructionMinutes, 60),
    latencyCooldownMinutes: numberOr(cooldowns.latencyMinutes, 30),
    downloadCooldownMinutes: numberOr(cooldowns.downloadMinutes, 30),
    onlineConfirmSeconds: numberOr(timing.onlineConfirmSeconds, 5),
    offlineText: { title: texts.connectionLost, body: texts.terminalOffline },
    onlineText: { title: texts.connectionRestored, body: texts.terminalBackOnline },
    obstructionText: { title: texts.highObstruction, body: texts.obstructionAt },
    latencyText: { title: texts.highLatency, body: texts.latencyAt },
    downloadText: { title: texts.slowDownload, body: texts.downloadAt },
  };
}

// A threshold field's text as stored: its integer part, the default for an empty field, a text
// that is no number, or 0, and at least 1 (a negative threshold would fire all the time).
export function thresholdValue(text, fallback) {
  const n = Math.trunc(Number.parseFloat(String(text ?? '').trim()));
  if (!Number.isFinite(n) || n === 0) return fallback;
  return Math.max(1, n);
}

// "1h 2m", "2m 5s", "59s" for a count of seconds.
export function sessionDurationText(seconds) {
  const s = Math.max(0, Math.round(seconds));
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m ${s % 60}s`;
  return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m`;
}

// The body of "Session finished"; `t` gives the texts.
export function sessionFinishedBody({ name, durationSeconds, points, autoStopped }, t) {
  const parts = [];
  if (typeof name === 'string' && name) parts.push(name);
  if (typeof durationSeconds === 'number' && Number.isFinite(durationSeconds)) {
    parts.push(t('notifications.duration', { value: sessionDurationText(durationSeconds) }));
  }
  if (typeof points === 'number') parts.push(t('notifications.points', { n: points }));
  if (autoStopped) parts.push(t('notifications.autoStop'));
  return parts.length ? parts.join(' • ') : t('notifications.recordingComplete');
}

// A value with at most `decimals` decimals and no trailing zeros.
function trimmed(value, decimals) {
  return String(Number(Number(value).toFixed(decimals)));
}

export function riskText(risk) {
  if (risk?.value === null || risk?.value === undefined || !Number.isFinite(Number(risk.value))) return null;
  const unit = risk.unit;
  switch (risk.type) {
    case 'rain':
      return `Rain ${trimmed(risk.value, 1)} ${unit || 'mm/h'}`;
    case 'snow':
      return `Snow ${trimmed(risk.value, 1)} ${unit || 'mm/h'}`;
    case 'wind':
      return `Wind ${trimmed(risk.value, 1)} ${unit || 'm/s'}`;
    case 'cloud':
      return `Cloud ${trimmed(risk.value, 0)}${unit || '%'}`;
    default:
      return `${risk.type} ${trimmed(risk.value, 1)}${unit ? ` ${unit}` : ''}`;
  }
}

// Follows the weather's risk level; answers the notification to raise for a report, or null.
// The first report never notifies; neither does a level that did not change.
export function createWeatherImpactTracker() {
  let last = null;
  return (payload, { enabled, impact }, t) => {
    const level = payload?.level || 'normal';
    const previous = last;
    last = level;
    if (!enabled || !impact || previous === null || previous === level) return null;
    if (level === 'normal') {
      return { key: 'weather_normal', title: t('notifications.impactCleared'), body: t('notifications.backToNormal') };
    }
    const description = typeof payload?.description === 'string' && payload.description
      ? payload.description.charAt(0).toUpperCase() + payload.description.slice(1)
      : '';
    const risks = (Array.isArray(payload?.risks) ? payload.risks : []).map(riskText).filter(Boolean).join(', ');
    const body = description && risks ? `${description} • ${risks}` : description || risks || t('notifications.mayImpact');
    return { key: `weather_${level}`, title: t('notifications.potentialImpact'), body };
  };
}

// "30 seconds" or "5 minutes" for a hold time in the section's help texts.
export function holdTimeParams(seconds) {
  const s = Math.max(0, Math.round(Number(seconds) || 0));
  return s >= 120 && s % 60 === 0 ? { key: 'minutes', count: s / 60 } : { key: 'seconds', count: s };
}
