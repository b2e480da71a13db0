// The position carried by `gps:update`: a live position record, or the dish's location answer
// passed on by the telemetry feed. Pure logic.

const LOCATION_MEMBERS = ['dishGetLocation', 'dish_get_location', 'getLocation', 'get_location'];

function finite(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

// {lat, lon, alt, accuracy, source} of an update, or null when it carries no latitude and
// longitude.
export function fixFromUpdate(payload) {
  if (!payload || typeof payload !== 'object') return null;
  const member = LOCATION_MEMBERS.find((name) => payload[name] && typeof payload[name] === 'object');
  if (member) {
    const answer = payload[member];
    const lla = answer.lla && typeof answer.lla === 'object' ? answer.lla : {};
    const lat = finite(lla.lat);
    const lon = finite(lla.lon);
    if (lat === null || lon === null) return null;
    return { lat, lon, alt: finite(lla.alt), accuracy: finite(answer.sigmaM ?? answer.sigma_m), source: 'starlink' };
  }
  const lat = finite(payload.lat);
  const lon = finite(payload.lon);
  if (lat === null || lon === null) return null;
  const accuracy = finite(payload.accuracy);
  return {
    lat,
    lon,
    alt: finite(payload.alt),
    accuracy,
    source: typeof payload.source === 'string' ? payload.source : null,
  };
}

// "±12m" for an accuracy in metres.
export function accuracyText(accuracy) {
  return `±${Math.round(accuracy)}m`;
}

// Latitude or longitude as shown by the position picker: four decimals and "°".
export function degreesText(value) {
  return `${Number(value).toFixed(4)}°`;
}
