// Small element builders for views that draw outside data: text always goes in as text.

export const byId = (id) => document.getElementById(id);

// An element with an optional class and text content.
export function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}
