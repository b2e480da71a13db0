// The SVG speed gauge of the throughput tests: a 270° arc in three coloured segments, ticks, a
// needle, the highest value seen and a readout under it. The geometry is exported for checks;
// the page is touched only by createSpeedGauge.

export const GAUGE = Object.freeze({
  size: 260,
  stroke: 12,
  start: 225,
  end: 495,
  sweep: 270,
  centre: 130,
  radius: (260 - 12) / 2 - 20,
  needle: 70,
});

export const STOPS = Object.freeze([
  [0, '#00d4ff'],
  [0.4, '#7b2cbf'],
  [0.8, '#ff006e'],
]);

export const B1 = GAUGE.start + GAUGE.sweep * 0.4;
export const B2 = GAUGE.start + GAUGE.sweep * 0.8;

const THEME_TOKENS = Object.freeze({
  track: ['--color-gauge-track', 'rgba(255, 255, 255, 0.1)'],
  tick: ['--color-gauge-tick', 'rgba(255, 255, 255, 0.4)'],
  label: ['--color-gauge-label', 'rgba(255, 255, 255, 0.6)'],
  value: ['--color-gauge-value', '#ffffff'],
  shadow: ['--color-gauge-value-shadow', 'rgba(255, 255, 255, 0.3)'],
  unit: ['--color-gauge-unit', 'rgba(255, 255, 255, 0.5)'],
  max: ['--color-gauge-max', '#ff4444'],
  centre: ['--color-gauge-centre', '#1a1a2e'],
});

const round3 = (n) => Math.round(n * 1000) / 1000;

export function polar(angle, r, c = GAUGE.centre) {
  const rad = ((angle - 90) * Math.PI) / 180;
  return { x: round3(c + r * Math.cos(rad)), y: round3(c + r * Math.sin(rad)) };
}

// Drawn from a2 back to a1; nothing when a2 ≤ a1.
export function arcPath(a1, a2, r = GAUGE.radius) {
  if (!(a2 > a1)) return '';
  const from = polar(a2, r);
  const to = polar(a1, r);
  const large = a2 - a1 > 180 ? 1 : 0;
  return `M ${from.x} ${from.y} A ${r} ${r} 0 ${large} 0 ${to.x} ${to.y}`;
}

export function valueAngle(value, max) {
  const ratio = max > 0 ? Number(value) / max : 0;
  const clamped = Number.isFinite(ratio) ? Math.min(1, Math.max(0, ratio)) : 0;
  return GAUGE.start + clamped * GAUGE.sweep;
}

// The three filled segments for a needle angle, as [from, to] or null.
export function segmentSpans(angle) {
  return [
    angle > GAUGE.start ? [GAUGE.start, Math.min(angle, B1)] : null,
    angle > B1 ? [B1, Math.min(angle, B2)] : null,
    angle > B2 ? [B2, angle] : null,
  ];
}

export function needlePoints(angle) {
  const tip = polar(angle, GAUGE.needle);
  const left = polar(angle - 90, 7);
  const right = polar(angle + 90, 7);
  return `${tip.x},${tip.y} ${left.x},${left.y} ${right.x},${right.y}`;
}

// The readout: below 100 the integer part and one decimal, else the rounded integer.
export function readoutParts(value) {
  const v = Number.isFinite(Number(value)) ? Number(value) : 0;
  if (v < 100) {
    const [whole, decimal] = v.toFixed(1).split('.');
    return { whole, decimal: `.${decimal}` };
  }
  return { whole: String(Math.round(v)), decimal: '' };
}

export function maxText(max) {
  return max > 0 ? max.toFixed(1) : '—';
}

export function ticks(maxValue) {
  return Array.from({ length: 11 }, (_, i) => {
    const major = i % 2 === 0;
    const angle = GAUGE.start + 27 * i;
    return {
      angle,
      value: (maxValue * i) / 10,
      major,
      from: polar(angle, major ? 92 : 96),
      to: polar(angle, 108),
      width: major ? 2 : 1,
      label: major ? { at: polar(angle, 76), text: String(Math.round((maxValue * i) / 10)) } : null,
    };
  });
}

export const easeOut = (p) => 1 - (1 - p) ** 3;

// ---- the element ----

const SVG_NS = 'http://www.w3.org/2000/svg';

function node(name, attrs = {}, parent = null) {
  const el = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attrs)) el.setAttribute(key, String(value));
  parent?.appendChild(el);
  return el;
}

function gradient(defs, id, stops, attrs = {}) {
  const g = node('linearGradient', { id, ...attrs }, defs);
  for (const [offset, colour, opacity] of stops) {
    node('stop', { offset, 'stop-color': colour, ...(opacity === undefined ? {} : { 'stop-opacity': opacity }) }, g);
  }
  return g;
}

function glow(defs, id, blur) {
  const filter = node('filter', { id, x: '-50%', y: '-50%', width: '200%', height: '200%' }, defs);
  node('feGaussianBlur', { stdDeviation: blur, result: 'blur' }, filter);
  const merge = node('feMerge', {}, filter);
  node('feMergeNode', { in: 'blur' }, merge);
  node('feMergeNode', { in: 'SourceGraphic' }, merge);
}

export function createSpeedGauge(container, { metric = 'download', maxValue = 100, unit = 'Mbps', showTicks = true } = {}) {
  const { size, stroke, radius } = GAUGE;
  const id = `gauge-${Date.now()}-${Math.random().toString(36).slice(2, 9).padEnd(7, '0')}`;
  const colours = {};
  let current = 0;
  let target = 0;
  let maxSeen = 0;
  let frame = null;
  let maxHidden = false;

  const readTheme = () => {
    const style = getComputedStyle(container);
    for (const [key, [token, fallback]] of Object.entries(THEME_TOKENS)) {
      colours[key] = style.getPropertyValue(token).trim() || fallback;
    }
  };
  readTheme();

  const wrapper = document.createElement('div');
  wrapper.className = 'speed-gauge';
  wrapper.dataset.metric = metric;

  const svg = node('svg', {
    viewBox: `0 0 ${size} ${size}`,
    width: size,
    height: size,
    role: 'meter',
    'aria-valuemin': 0,
    'aria-valuemax': maxValue,
    'aria-valuenow': 0,
    'aria-label': `${metric} speed: 0 ${unit}`,
  });
  svg.classList.add('speed-gauge-svg');
  const defs = node('defs', {}, svg);
  const gradientBox = { gradientUnits: 'userSpaceOnUse', x1: 0, y1: size, x2: size, y2: 0 };
  gradient(defs, `${id}-seg1`, [[0, STOPS[0][1]], [1, STOPS[1][1]]], gradientBox);
  gradient(defs, `${id}-seg2`, [[0, STOPS[1][1]], [1, STOPS[2][1]]], gradientBox);
  gradient(defs, `${id}-seg3`, [[0, STOPS[2][1]], [1, STOPS[2][1]]], gradientBox);
  const needleGradient = gradient(defs, `${id}-needle`, [[0, STOPS[0][1]], [1, '#ffffff']], { gradientUnits: 'userSpaceOnUse' });
  glow(defs, `${id}-arc-glow`, 4);
  glow(defs, `${id}-needle-glow`, 6);

  const track = node('path', { d: arcPath(GAUGE.start, GAUGE.end), fill: 'none', 'stroke-width': stroke, 'stroke-linecap': 'round' }, svg);
  const segments = [1, 2, 3].map((n) =>
    node('path', { d: '', fill: 'none', stroke: `url(#${id}-seg${n})`, 'stroke-width': stroke, 'stroke-linecap': 'round', filter: `url(#${id}-arc-glow)` }, svg),
  );
  const tickGroup = node('g', { class: 'speed-gauge-ticks' }, svg);
  const tickLines = [];
  const tickLabels = [];
  if (showTicks) {
    for (const tick of ticks(maxValue)) {
      tickLines.push(node('line', { x1: tick.from.x, y1: tick.from.y, x2: tick.to.x, y2: tick.to.y, 'stroke-width': tick.width, 'stroke-linecap': 'round' }, tickGroup));
      if (tick.label) {
        const label = node('text', { x: tick.label.at.x, y: tick.label.at.y, 'text-anchor': 'middle', 'dominant-baseline': 'central', 'font-size': 12 }, tickGroup);
        label.textContent = tick.label.text;
        tickLabels.push(label);
      }
    }
  }
  const maxMarker = node('line', { 'stroke-width': 3, 'stroke-linecap': 'round', visibility: 'hidden' }, svg);
  const needle = node('polygon', { points: needlePoints(GAUGE.start), fill: `url(#${id}-needle)`, filter: `url(#${id}-needle-glow)` }, svg);
  const centreDisc = node('circle', { cx: GAUGE.centre, cy: GAUGE.centre, r: 12, 'stroke-width': 2, stroke: STOPS[0][1] }, svg);
  node('circle', { cx: GAUGE.centre, cy: GAUGE.centre, r: 6, fill: STOPS[0][1] }, svg);

  const readout = document.createElement('div');
  readout.className = 'speed-gauge-readout';
  const valueLine = document.createElement('div');
  valueLine.className = 'speed-gauge-value';
  const whole = document.createElement('span');
  const decimal = document.createElement('span');
  decimal.className = 'speed-gauge-decimal';
  const unitEl = document.createElement('span');
  unitEl.className = 'speed-gauge-unit';
  unitEl.textContent = unit;
  valueLine.append(whole, decimal, unitEl);
  const maxLine = document.createElement('div');
  maxLine.className = 'speed-gauge-max';
  const maxLabel = document.createElement('span');
  maxLabel.className = 'speed-gauge-max-label';
  maxLabel.textContent = 'MAX';
  const maxValueEl = document.createElement('span');
  maxValueEl.className = 'speed-gauge-max-value';
  maxLine.append(maxLabel, ' ', maxValueEl);
  readout.append(valueLine, maxLine);
  wrapper.append(svg, readout);
  container.appendChild(wrapper);

  function paintStatic() {
    track.setAttribute('stroke', colours.track);
    for (const line of tickLines) line.setAttribute('stroke', colours.tick);
    for (const label of tickLabels) label.setAttribute('fill', colours.label);
    maxMarker.setAttribute('stroke', colours.max);
    centreDisc.setAttribute('fill', colours.centre);
    valueLine.style.color = colours.value;
    valueLine.style.textShadow = `0 0 15px ${colours.shadow}`;
    unitEl.style.color = colours.unit;
    maxValueEl.style.color = maxSeen > 0 ? colours.max : '';
  }

  function draw(value) {
    const angle = valueAngle(value, maxValue);
    needle.setAttribute('points', needlePoints(angle));
    const tip = polar(angle, GAUGE.needle);
    needleGradient.setAttribute('x1', GAUGE.centre);
    needleGradient.setAttribute('y1', GAUGE.centre);
    needleGradient.setAttribute('x2', tip.x);
    needleGradient.setAttribute('y2', tip.y);
    segmentSpans(angle).forEach((span, i) => segments[i].setAttribute('d', span ? arcPath(span[0], span[1], radius) : ''));
    const parts = readoutParts(value);
    whole.textContent = parts.whole;
    decimal.textContent = parts.decimal;
  }

  function drawMax() {
    maxValueEl.textContent = maxText(maxSeen);
    maxValueEl.style.color = maxSeen > 0 ? colours.max : '';
    if (maxSeen > 0) {
      const angle = valueAngle(maxSeen, maxValue);
      const from = polar(angle, 98);
      const to = polar(angle, 110);
      maxMarker.setAttribute('x1', from.x);
      maxMarker.setAttribute('y1', from.y);
      maxMarker.setAttribute('x2', to.x);
      maxMarker.setAttribute('y2', to.y);
    }
    maxMarker.setAttribute('visibility', maxSeen > 0 && !maxHidden ? 'visible' : 'hidden');
    maxLine.hidden = maxHidden;
  }

  function setAria(value) {
    const v = Number(value) || 0;
    svg.setAttribute('aria-valuenow', String(Math.round(v * 10) / 10));
    svg.setAttribute('aria-label', `${metric} speed: ${v.toFixed(1)} ${unit}`);
  }

  function cancel() {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
  }

  function noteMax(value) {
    if (value > maxSeen) {
      maxSeen = value;
      drawMax();
    }
  }

  function animateTo(value, duration) {
    cancel();
    const from = current;
    target = value;
    const started = performance.now();
    const step = () => {
      const p = duration > 0 ? Math.min(1, Math.max(0, (performance.now() - started) / duration)) : 1;
      current = from + (target - from) * easeOut(p);
      draw(current);
      frame = p < 1 ? requestAnimationFrame(step) : null;
    };
    frame = requestAnimationFrame(step);
  }

  paintStatic();
  draw(0);
  drawMax();

  return {
    update(value, duration = 400) {
      const v = Number(value) || 0;
      cancel();
      noteMax(v);
      setAria(v);
      animateTo(v, duration);
    },
    setValue(value) {
      const v = Number(value) || 0;
      cancel();
      noteMax(v);
      current = target = v;
      setAria(v);
      draw(v);
    },
    reset() {
      maxSeen = 0;
      drawMax();
      setAria(0);
      animateTo(0, 200);
    },
    hideMax() {
      maxHidden = true;
      drawMax();
    },
    showMax() {
      maxHidden = false;
      drawMax();
    },
    getValue: () => target,
    getMaxValue: () => maxSeen,
    getElement: () => wrapper,
    applyTheme() {
      readTheme();
      paintStatic();
      drawMax();
      draw(current);
    },
  };
}
