// Which satellite the dish most likely talks to: look angles of every satellite from the dish,
// the nearest one to the dish's physical boresight with a confidence grade, the plausibility of
// the measured latency against the slant range, and the sky plot's and sparkline's geometry.
// Pure logic: the SGP4 library comes in as an argument (satellite.js's API).

export const MIN_ELEVATION_DEG = 10;
export const SPARK_SAMPLES = 300;
const LIGHT_KM_PER_S = 299792.458;
const DEG = Math.PI / 180;

const round1 = (value) => Math.round(value * 10) / 10;

// The boresight {azimuth, elevation} in degrees, or null: only while the dish is online and
// when not both are 0.
export function readBoresight(telemetry) {
  if (!telemetry?.dishOnline) return null;
  const az = Number(telemetry.alignment?.boresightAzimuthDeg);
  const el = Number(telemetry.alignment?.boresightElevationDeg);
  if (!Number.isFinite(az) || !Number.isFinite(el) || (az === 0 && el === 0)) return null;
  return { azimuth: ((az % 360) + 360) % 360, elevation: el };
}

// Angular separation in degrees between two directions given in degrees.
export function angularSeparationDeg(az1, el1, az2, el2) {
  const cos =
    Math.sin(el1 * DEG) * Math.sin(el2 * DEG) + Math.cos(el1 * DEG) * Math.cos(el2 * DEG) * Math.cos((az1 - az2) * DEG);
  return Math.acos(Math.min(1, Math.max(-1, cos))) / DEG;
}

// separation: of the nearest satellite; closeCount: visible satellites within 10° of the boresight.
export function matchConfidence(separationDeg, closeCount) {
  if (separationDeg > 50) return 'NoMatch';
  if (separationDeg < 10 && closeCount <= 3) return 'High';
  if (separationDeg < 25) return 'Medium';
  return 'Low';
}

// Look angles of every satellite with an inertial position, seen from the dish.
// satellites: [{norad_id, name, currentEci, currentLat, currentLon, currentAltKm}];
// dish: {lat, lon, altM}. Answers the ones at 10° elevation or more.
export function visibleSatellites(lib, satellites, dish, now) {
  const gmst = lib.gstime(now);
  const observer = { longitude: dish.lon * DEG, latitude: dish.lat * DEG, height: (dish.altM ?? 0) / 1000 };
  const visible = [];
  for (const sat of satellites) {
    if (!sat.currentEci) continue;
    const look = lib.ecfToLookAngles(observer, lib.eciToEcf(sat.currentEci, gmst));
    if (!Number.isFinite(look.elevation) || look.elevation / DEG < MIN_ELEVATION_DEG) continue;
    visible.push({
      norad_id: sat.norad_id,
      name: sat.name,
      azimuth: look.azimuth,
      elevation: look.elevation,
      range: look.rangeSat,
      satellite_lat: sat.currentLat,
      satellite_lon: sat.currentLon,
      satellite_alt_km: sat.currentAltKm,
      angular_distance_deg: NaN,
    });
  }
  return visible;
}

// {match or null, visible}. No match without a boresight or a known dish position.
export function matchSatellite(lib, satellites, dish, boresight, now = new Date()) {
  if (!boresight || !dish) return { match: null, visible: [] };
  const visible = visibleSatellites(lib, satellites, dish, now);
  if (!visible.length) return { match: null, visible };
  let nearest = null;
  let close = 0;
  for (const sat of visible) {
    sat.angular_distance_deg = angularSeparationDeg(boresight.azimuth, boresight.elevation, sat.azimuth / DEG, sat.elevation / DEG);
    if (sat.angular_distance_deg < 10) close += 1;
    if (!nearest || sat.angular_distance_deg < nearest.angular_distance_deg) nearest = sat;
  }
  const match = {
    norad_id: nearest.norad_id,
    name: nearest.name,
    angular_distance_deg: round1(nearest.angular_distance_deg),
    slant_range_km: round1(nearest.range),
    satellite_lat: nearest.satellite_lat,
    satellite_lon: nearest.satellite_lon,
    satellite_alt_km: nearest.satellite_alt_km,
    confidence: matchConfidence(nearest.angular_distance_deg, close),
    timestamp_ms: now.getTime(),
    azimuth_deg: round1(nearest.azimuth / DEG),
    elevation_deg: round1(nearest.elevation / DEG),
  };
  return { match, visible };
}

// The round trip the slant range allows at least (there and back at light speed, plus 3 ms),
// against the measured latency; null unless the dish is online with a latency above 0.
export function checkLatency(match, telemetry) {
  if (!match || !telemetry?.dishOnline) return null;
  const measured = Number(telemetry.latency);
  if (!(measured > 0)) return null;
  const expected = ((2 * match.slant_range_km) / LIGHT_KM_PER_S) * 1000 + 3;
  return { expected_min_ms: round1(expected), measured_ms: round1(measured), plausible: measured >= 0.8 * expected };
}

// ---- sky plot ----

// Canvas point (CSS pixels of the 280 x 280 plot) of a direction: north up, east left.
export function skyPlotPoint(azimuthDeg, elevationDeg) {
  const r = 120 * (1 - Math.max(0, elevationDeg) / 90);
  const a = (azimuthDeg - 90) * DEG;
  return { x: 140 - r * Math.cos(a), y: 140 + r * Math.sin(a) };
}

// ---- sparkline ----

export function createSparkBuffers() {
  return { latency: [], drops: [], marks: [] };
}

// Appends one sample (nulls while the dish is offline); marks move left with a full buffer.
export function pushSparkSample(buffers, latency, drops) {
  const wasFull = buffers.latency.length >= SPARK_SAMPLES;
  buffers.latency.push(latency);
  buffers.drops.push(drops);
  while (buffers.latency.length > SPARK_SAMPLES) buffers.latency.shift();
  while (buffers.drops.length > SPARK_SAMPLES) buffers.drops.shift();
  if (wasFull) {
    buffers.marks = buffers.marks.map((m) => ({ ...m, index: m.index - 1 })).filter((m) => m.index >= 0);
  }
}

export function addChangeMark(buffers, closer) {
  if (!buffers.latency.length) return;
  buffers.marks.push({ index: buffers.latency.length - 1, closer });
}

// Heights within the 80 px canvas: latency in the upper half (full scale 60 ms), drop rate in
// percent in the lower half (full scale 10 %); values above the scale sit at the top of their half.
export function sparkLatencyY(ms, height = 80) {
  const half = height / 2;
  return half - (Math.min(Math.max(ms, 0), 60) / 60) * half;
}

export function sparkDropY(percent, height = 80) {
  const half = height / 2;
  return height - (Math.min(Math.max(percent, 0), 10) / 10) * half;
}
