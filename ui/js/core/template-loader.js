// Loads the HTML templates under ./templates (relative to the page) once and caches their text.
// Callers asking while a template is on its way share that one fetch. Nothing is cached on
// failure, so the next call fetches again.

const TEMPLATE_BASE = './templates';

const cache = new Map();
const pending = new Map();
const mounted = new Set();

function templateUrl(name) {
  return `${TEMPLATE_BASE}/${name}.html`;
}

async function fetchTemplate(name) {
  const url = templateUrl(name);
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`Template not found: ${url} (${response.status})`);
    const text = await response.text();
    cache.set(name, text);
    return text;
  } catch (error) {
    console.error(`[TemplateLoader] Failed to load template "${name}":`, error);
    throw error;
  }
}

export async function loadTemplate(name) {
  if (cache.has(name)) return cache.get(name);
  let request = pending.get(name);
  if (!request) {
    request = fetchTemplate(name).finally(() => pending.delete(name));
    pending.set(name, request);
  }
  return request;
}

export function preloadTemplates(names) {
  return Promise.all(names.map((name) => loadTemplate(name)));
}

export function getCachedTemplate(name) {
  if (!cache.has(name)) {
    throw new Error(`Template "${name}" not in cache. Call loadTemplate() first.`);
  }
  return cache.get(name);
}

export function isTemplateCached(name) {
  return cache.has(name);
}

export function createTemplateFragment(text) {
  const template = document.createElement('template');
  template.innerHTML = String(text ?? '').trim();
  return template.content.cloneNode(true);
}

export async function loadTemplateFragment(name) {
  return createTemplateFragment(await loadTemplate(name));
}

export async function mountTemplate(name, container) {
  if (!mounted.has(name)) {
    const fragment = await loadTemplateFragment(name);
    if (!mounted.has(name)) {
      (container ?? document.body).appendChild(fragment);
      mounted.add(name);
    }
  }
  const id = name.split('/').pop();
  return document.getElementById(id);
}

export function isTemplateMounted(name) {
  return mounted.has(name);
}
