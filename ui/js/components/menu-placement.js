// Where the menu opens for a button at `rect` in a window of the given size: below the button,
// or above it when there is more room there, always inside the window with an 8 px margin.
export function menuPlacement(rect, viewWidth, viewHeight, { width = 480, height = 520, gap = 6, margin = 8 } = {}) {
  const w = Math.max(0, Math.min(width, viewWidth - 2 * margin));
  const left = Math.min(Math.max(margin, rect.right - w), Math.max(margin, viewWidth - margin - w));
  const below = viewHeight - rect.bottom - gap - margin;
  const above = rect.top - gap - margin;
  if (below >= Math.min(height, 240) || below >= above) {
    return { top: rect.bottom + gap, left, width: w, maxHeight: Math.max(0, Math.min(height, below)) };
  }
  const maxHeight = Math.max(0, Math.min(height, above));
  return { top: rect.top - gap - maxHeight, left, width: w, maxHeight };
}
