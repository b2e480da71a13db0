// The sky plot of the satellites seen from the dish and the latency / drop-rate sparkline of the
// constellation viewer's side panel. Canvas drawing only; the geometry lives in match.js.
import { t } from '../../core/i18n.js';
import { SPARK_SAMPLES, skyPlotPoint, sparkDropY, sparkLatencyY } from './match.js';

const PLOT = 280;
const SPARK_W = 256;
const SPARK_H = 80;

const PALETTE = {
  light: {
    disc: 'rgba(203, 213, 225, 0.5)', ring: 'rgba(71, 85, 105, 0.35)', text: '#475569',
    sat: 'rgba(37, 99, 235, 0.7)', match: '#059669', boresight: '#0891b2',
    latency: '#0e7490', drops: '#dc2626', mid: 'rgba(71, 85, 105, 0.3)', label: '#475569',
  },
  dark: {
    disc: 'rgba(8, 12, 22, 0.6)', ring: 'rgba(148, 163, 184, 0.3)', text: '#94a3b8',
    sat: 'rgba(102, 170, 255, 0.7)', match: '#00ffcc', boresight: '#00deff',
    latency: '#00deff', drops: '#ff6644', mid: 'rgba(148, 163, 184, 0.25)', label: '#94a3b8',
  },
};

const themeName = () => (document.documentElement.classList.contains('light') ? 'light' : 'dark');

// Sizes the canvas for its CSS size at the device pixel ratio and answers its scaled context.
export function sizeCanvas(canvas, width, height) {
  if (!canvas) return null;
  const ratio = window.devicePixelRatio || 1;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  if (canvas.width !== Math.round(width * ratio)) canvas.width = Math.round(width * ratio);
  if (canvas.height !== Math.round(height * ratio)) canvas.height = Math.round(height * ratio);
  const context = canvas.getContext('2d');
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  return context;
}

export function sizeSkyCanvases() {
  sizeCanvas(document.getElementById('starlink-polar-canvas'), PLOT, PLOT);
  sizeCanvas(document.getElementById('starlink-spark-canvas'), SPARK_W, SPARK_H);
}

// boresight {azimuth, elevation} or null; visible: look angles in radians; matchedId: norad_id.
export function drawSkyPlot(boresight, visible = [], matchedId = null) {
  const canvas = document.getElementById('starlink-polar-canvas');
  const ctx = sizeCanvas(canvas, PLOT, PLOT);
  if (!ctx) return;
  const c = PALETTE[themeName()];
  ctx.clearRect(0, 0, PLOT, PLOT);
  ctx.fillStyle = c.disc;
  ctx.beginPath();
  ctx.arc(140, 140, 130, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = c.ring;
  ctx.lineWidth = 1;
  for (const el of [0, 30, 60]) {
    ctx.beginPath();
    ctx.arc(140, 140, 120 * (1 - el / 90), 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.beginPath();
  ctx.moveTo(140, 20);
  ctx.lineTo(140, 260);
  ctx.moveTo(20, 140);
  ctx.lineTo(260, 140);
  ctx.stroke();
  ctx.fillStyle = c.text;
  ctx.font = 'bold 12px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(t('obstruction.compass.n'), 140, 10);
  ctx.fillText(t('obstruction.compass.s'), 140, 271);
  ctx.fillText(t('obstruction.compass.e'), 9, 140);
  ctx.fillText(t('obstruction.compass.w'), 271, 140);
  ctx.font = '9px monospace';
  ctx.fillText('30°', 143 + 80, 133);
  ctx.fillText('60°', 143 + 40, 133);
  ctx.fillText(t('starlink.zenith'), 140, 150);
  const label = document.getElementById('starlink-boresight-label');
  if (label) label.hidden = !boresight;
  if (!boresight) return;

  const deg = 180 / Math.PI;
  ctx.fillStyle = c.sat;
  let matched = null;
  for (const sat of visible) {
    const el = sat.elevation * deg;
    if (el < 0) continue;
    const p = skyPlotPoint(sat.azimuth * deg, el);
    ctx.fillRect(p.x - 1.5, p.y - 1.5, 3, 3);
    if (sat.norad_id === matchedId) matched = { sat, p };
  }
  if (matched) {
    const { sat, p } = matched;
    ctx.strokeStyle = c.match;
    ctx.fillStyle = c.match;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    ctx.arc(p.x, p.y, 10, 0, Math.PI * 2);
    ctx.stroke();
    ctx.beginPath();
    ctx.arc(p.x, p.y, 5, 0, Math.PI * 2);
    ctx.fill();
    ctx.font = '9px monospace';
    ctx.textBaseline = 'middle';
    // Beside the dot on the side with room, cut to the plot's width.
    let label = String(sat.name || sat.norad_id);
    while (label.length > 4 && ctx.measureText(label).width > PLOT - 40) label = `${label.slice(0, -2)}…`;
    const width = ctx.measureText(label).width;
    const right = p.x + 13 + width <= PLOT - 2;
    ctx.textAlign = right ? 'left' : 'right';
    ctx.fillText(label, right ? p.x + 13 : Math.max(width + 2, p.x - 13), p.y - 12);
  }
  const b = skyPlotPoint(boresight.azimuth, boresight.elevation);
  ctx.strokeStyle = c.boresight;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
    ctx.moveTo(b.x + dx * 4, b.y + dy * 4);
    ctx.lineTo(b.x + dx * 14, b.y + dy * 14);
  }
  ctx.stroke();
  ctx.beginPath();
  ctx.arc(b.x, b.y, 8, 0, Math.PI * 2);
  ctx.stroke();
  ctx.fillStyle = c.boresight;
  ctx.font = '10px monospace';
  ctx.textAlign = 'right';
  ctx.textBaseline = 'bottom';
  ctx.fillText(`${boresight.azimuth.toFixed(1)}° / ${boresight.elevation.toFixed(1)}°`, PLOT - 4, PLOT - 2);
}

function sparkLine(ctx, values, y, colour) {
  const step = SPARK_W / (SPARK_SAMPLES - 1);
  const offset = SPARK_SAMPLES - values.length;
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1.2;
  ctx.beginPath();
  let drawing = false;
  values.forEach((value, i) => {
    if (value === null || !Number.isFinite(value)) {
      drawing = false;
      return;
    }
    const x = (offset + i) * step;
    if (drawing) ctx.lineTo(x, y(value));
    else ctx.moveTo(x, y(value));
    drawing = true;
  });
  ctx.stroke();
}

// buffers: {latency, drops, marks} (see match.js).
export function drawSparkline(buffers) {
  const ctx = sizeCanvas(document.getElementById('starlink-spark-canvas'), SPARK_W, SPARK_H);
  if (!ctx) return;
  const c = PALETTE[themeName()];
  ctx.clearRect(0, 0, SPARK_W, SPARK_H);
  ctx.strokeStyle = c.mid;
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(0, 40);
  ctx.lineTo(SPARK_W, 40);
  ctx.stroke();
  const step = SPARK_W / (SPARK_SAMPLES - 1);
  const offset = SPARK_SAMPLES - buffers.latency.length;
  for (const mark of buffers.marks) {
    const x = (offset + mark.index) * step;
    const colour = mark.closer ? [80, 220, 120] : [255, 180, 60];
    ctx.strokeStyle = `rgba(${colour.join(', ')}, 0.4)`;
    ctx.beginPath();
    ctx.moveTo(x, 14);
    ctx.lineTo(x, SPARK_H);
    ctx.stroke();
    ctx.fillStyle = `rgba(${colour.join(', ')}, 0.8)`;
    ctx.beginPath();
    if (mark.closer) {
      ctx.moveTo(x - 4, 8);
      ctx.lineTo(x + 4, 8);
      ctx.lineTo(x, 14);
    } else {
      ctx.moveTo(x - 4, 14);
      ctx.lineTo(x + 4, 14);
      ctx.lineTo(x, 8);
    }
    ctx.fill();
  }
  sparkLine(ctx, buffers.latency, (v) => sparkLatencyY(v, SPARK_H), c.latency);
  sparkLine(ctx, buffers.drops, (v) => sparkDropY(v, SPARK_H), c.drops);
  ctx.font = '9px monospace';
  ctx.textBaseline = 'top';
  ctx.textAlign = 'left';
  ctx.fillStyle = c.latency;
  ctx.fillText(t('starlink.sparkLatency').toUpperCase(), 3, 2);
  ctx.fillStyle = c.drops;
  ctx.fillText(t('starlink.sparkDrops').toUpperCase(), 3, 43);
  ctx.textAlign = 'right';
  const lastLatency = buffers.latency.at(-1);
  const lastDrops = buffers.drops.at(-1);
  ctx.fillStyle = c.latency;
  if (Number.isFinite(lastLatency)) ctx.fillText(`${lastLatency.toFixed(1)}ms`, SPARK_W - 3, 2);
  ctx.fillStyle = c.drops;
  if (Number.isFinite(lastDrops)) ctx.fillText(`${lastDrops.toFixed(1)}%`, SPARK_W - 3, 43);
}
