// Small element builders for views that draw outside data: text always goes in as text.

// Null where there is no document (node), so modules that look elements up lazily load there.
export const byId = (id) => (typeof document === 'undefined' ? null : document.getElementById(id));

// An element with an optional class and text content.
export function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

// Writes that change nothing still make the engine lay the page out and paint it again (under
// software rendering a sizeable cost when it happens every second): these write only a change.
export function setText(node, text) {
  if (!node) return;
  const value = String(text ?? '');
  if (node.textContent !== value) node.textContent = value;
}

export function setClass(node, className) {
  if (node && node.className !== className) node.className = className;
}

export function setHidden(node, hidden) {
  if (node && node.hidden !== Boolean(hidden)) node.hidden = Boolean(hidden);
}

export function setAttr(node, name, value) {
  const text = String(value);
  if (node && node.getAttribute(name) !== text) node.setAttribute(name, text);
}

// `nodes` replace the children of `box` unless the children shown read the same (markup, text
// and attributes).
export function replaceIfChanged(box, nodes) {
  if (!box) return false;
  if (box.childNodes.length === nodes.length && markupOf(box.childNodes) === markupOf(nodes)) return false;
  box.replaceChildren(...nodes);
  return true;
}

function markupOf(nodes) {
  let text = '';
  for (const node of nodes) text += node.nodeType === 1 ? node.outerHTML : `\u0000${node.textContent}`;
  return text;
}
