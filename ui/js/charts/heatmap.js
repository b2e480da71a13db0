// The dish's signal-to-noise map drawn as a heat map inside a circle: the obstruction dialog and
// thumbnail and the report's image use the same drawing.
import { toNumber } from '../core/format.js';
import { snrColour } from '../core/health.js';

let gridCanvas = null;

function offscreenGrid(cols, rows) {
  if (!gridCanvas) gridCanvas = document.createElement('canvas');
  if (gridCanvas.width !== cols) gridCanvas.width = cols;
  if (gridCanvas.height !== rows) gridCanvas.height = rows;
  return gridCanvas;
}

export function drawSnrHeatmap(context, canvas, snrData, rows, cols) {
  if (!context || !canvas) return;
  context.clearRect(0, 0, canvas.width, canvas.height);
  const r = Math.floor(toNumber(rows, 0));
  const c = Math.floor(toNumber(cols, 0));
  if (!Array.isArray(snrData) || r <= 0 || c <= 0) return;
  const grid = offscreenGrid(c, r);
  const gridContext = grid.getContext('2d');
  const image = gridContext.createImageData(c, r);
  const pixels = image.data;
  const cells = r * c;
  for (let i = 0; i < cells; i += 1) {
    const raw = snrData[i];
    if (raw === null || raw === undefined) continue;
    const v = Number(raw);
    if (!Number.isFinite(v) || v < 0) continue;
    const [red, green, blue] = snrColour(v);
    const at = i * 4;
    pixels[at] = red;
    pixels[at + 1] = green;
    pixels[at + 2] = blue;
    pixels[at + 3] = 255;
  }
  gridContext.putImageData(image, 0, 0);
  context.save();
  context.beginPath();
  context.arc(canvas.width / 2, canvas.height / 2, canvas.width / 2, 0, Math.PI * 2);
  context.clip();
  context.drawImage(grid, 0, 0, canvas.width, canvas.height);
  context.restore();
}
