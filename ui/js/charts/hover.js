// Hover sync across a group of charts: the nearest point's time gets a crosshair on every chart
// of the group, with a floating box listing each series' value at that time.
import { t } from '../core/i18n.js';
import { nearestIndex, seriesByKey, formatSeriesValue } from './series.js';
import { pageZoom } from './plugins.js';

let box = null;

function hoverBox() {
  if (box && box.isConnected) return box;
  box = document.createElement('div');
  box.className = 'chart-hover-box';
  box.setAttribute('role', 'tooltip');
  box.hidden = true;
  document.body.appendChild(box);
  return box;
}

function clock(ms) {
  const d = new Date(ms);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}

function placeBox(node, clientX, clientY) {
  const zoom = pageZoom();
  const x = clientX / zoom;
  const y = clientY / zoom;
  const width = node.offsetWidth;
  const height = node.offsetHeight;
  const vw = window.innerWidth / zoom;
  const vh = window.innerHeight / zoom;
  let left = x + 14;
  if (left + width > vw - 8) left = x - 14 - width;
  let top = y - 10 - height;
  top = Math.max(8, Math.min(top, vh - 8 - height));
  node.style.left = `${Math.max(0, left)}px`;
  node.style.top = `${top}px`;
}

function clearAll(charts) {
  for (const chart of charts) {
    if (chart.$crosshair) {
      chart.$crosshair = null;
      chart.draw();
    }
  }
  if (box) box.hidden = true;
}

// Wires hover on every chart the getter returns; answers the unwire function.
export function wireHover(getCharts, { fromNewest = true, reachMs = 2000 } = {}) {
  const controller = new AbortController();
  const { signal } = controller;
  let lastIndex = -1;
  let lastChart = null;
  let frame = 0;
  let pending = null;

  const apply = () => {
    frame = 0;
    if (!pending) return;
    const { chart, event } = pending;
    pending = null;
    const points = chart.data.datasets[0]?.data ?? [];
    if (!points.length || !chart.scales.x) return;
    const zoom = pageZoom();
    const rect = chart.canvas.getBoundingClientRect();
    const px = (event.clientX - rect.left * zoom) / zoom;
    const time = chart.scales.x.getValueForPixel(px);
    const index = nearestIndex(points, time, fromNewest);
    if (index < 0) return;
    const at = points[index].x;
    if (index !== lastIndex || chart !== lastChart) {
      lastIndex = index;
      lastChart = chart;
      const lines = [];
      for (const c of getCharts()) {
        const data = c.data.datasets[0]?.data ?? [];
        const i = nearestIndex(data, at, fromNewest);
        const p = i >= 0 ? data[i] : null;
        const hit = p && Math.abs(p.x - at) <= reachMs && p.y !== null && p.y !== undefined ? p : null;
        c.$crosshair = { x: at, value: hit ? hit.y : null };
        c.draw();
        const series = seriesByKey(c.$series?.key);
        if (series) lines.push({ series, colour: c.data.datasets[0].borderColor, value: hit ? hit.y : null });
      }
      const node = hoverBox();
      node.replaceChildren();
      const head = document.createElement('div');
      head.className = 'chart-hover-time';
      head.textContent = clock(at);
      node.appendChild(head);
      for (const line of lines) {
        const row = document.createElement('div');
        row.className = 'chart-hover-row';
        const dot = document.createElement('span');
        dot.className = 'chart-hover-dot';
        dot.style.background = line.colour;
        const label = document.createElement('span');
        label.textContent = `${t(line.series.labelKey)}: ${formatSeriesValue(line.series, line.value)}`;
        row.append(dot, label);
        node.appendChild(row);
      }
      node.hidden = false;
    }
    placeBox(hoverBox(), event.clientX, event.clientY);
  };

  for (const chart of getCharts()) {
    chart.canvas.addEventListener('mousemove', (event) => {
      pending = { chart, event };
      if (!frame) frame = requestAnimationFrame(apply);
    }, { signal });
    chart.canvas.addEventListener('mouseleave', () => {
      pending = null;
      lastIndex = -1;
      clearAll(getCharts());
    }, { signal });
  }
  return () => {
    controller.abort();
    if (frame) cancelAnimationFrame(frame);
    clearAll(getCharts());
  };
}
