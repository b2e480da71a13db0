// The ping target list: the targets the Starlink router measures itself (kept a day in
// ping-targets.json), else that file however old, else two fallback targets; then the user's
// custom targets. The list goes to the collector, whose ping cycle measures it every minute.
//
// `createPingTargets(deps)` holds the logic over injected calls (node tests use it); the page's
// instance and its operations are below it.
import { t } from '../../core/i18n.js';
import { invoke } from '../../core/bridge.js';
import { addLog } from '../../core/activity-log.js';
import { currentConfig, loadConfig, unpinPingTarget } from '../../core/config.js';

export const CACHE_FRESH_MS = 86_400_000;

export const FALLBACK_TARGETS = Object.freeze([
  Object.freeze({ key: 'google-dns', address: '8.8.8.8', serviceKey: 'ping.fallback.googleDns', locationKey: 'ping.fallback.global' }),
  Object.freeze({ key: 'cloudflare-dns', address: '1.1.1.1', serviceKey: 'ping.fallback.cloudflareDns', locationKey: 'ping.fallback.global' }),
]);

const text = (value) => (value === null || value === undefined ? '' : String(value));
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function target(key, address, service, location, flags = {}) {
  return { key, address, service, location, custom: Boolean(flags.custom), fallback: Boolean(flags.fallback) };
}

export function fallbackTargets(translate = t) {
  return FALLBACK_TARGETS.map((f) => target(f.key, f.address, translate(f.serviceKey), translate(f.locationKey), { fallback: true }));
}

// The router's `get_ping` answer as targets. `results` is an object keyed by the router's target
// key, or an array of entries ({key, target} or [key, value]).
export function routerTargetsFromAnswer(answer) {
  const results = (answer?.getPing ?? answer?.get_ping)?.results;
  let entries = [];
  if (Array.isArray(results)) {
    entries = results.map((entry) => (Array.isArray(entry) ? [entry[0], entry[1]] : [entry?.key, entry]));
  } else if (isObject(results)) {
    entries = Object.entries(results);
  }
  const list = [];
  const seen = new Set();
  for (const [rawKey, value] of entries) {
    const body = isObject(value) ? value : {};
    const found = isObject(body.value?.target) ? body.value.target : isObject(body.target) ? body.target : {};
    const address = text(found.address) || text(rawKey);
    const key = text(rawKey) || address;
    // An entry without a key or an address names nothing to ping.
    if (!key || seen.has(key)) continue;
    seen.add(key);
    list.push(target(key, address, text(found.service) || 'Unknown', text(found.location)));
  }
  return list;
}

// The cache file's targets (throws when the text is not a cache).
export function cachedTargets(cacheText) {
  const parsed = JSON.parse(cacheText);
  if (!isObject(parsed)) throw new Error('The ping target cache holds no object');
  const list = [];
  for (const entry of Array.isArray(parsed.targets) ? parsed.targets : []) {
    if (!isObject(entry)) continue;
    const key = text(entry.key) || text(entry.address);
    if (!key) continue;
    list.push(target(key, text(entry.address) || key, text(entry.service) || 'Unknown', text(entry.location)));
  }
  const timestamp = Number(parsed.timestamp);
  return { timestamp: Number.isFinite(timestamp) ? timestamp : 0, targets: list };
}

function cacheEntry(item) {
  return { key: item.key, address: item.address, service: item.service, location: item.location };
}

// The list as the collector takes it: empty service and location as null.
export function collectorTargetsJson(list) {
  return JSON.stringify(
    list.map((item) => ({ key: item.key, address: item.address, service: item.service || null, location: item.location || null })),
  );
}

export function customName(custom) {
  return text(custom?.label).trim() || text(custom?.address);
}

// Appends each custom target whose address is not listed yet.
export function appendCustomTargets(list, customs, translate = t) {
  for (const custom of customs ?? []) {
    const address = text(custom?.address);
    if (!address || list.some((item) => item.address === address)) continue;
    list.push(target(address, address, customName(custom), translate('ping.custom'), { custom: true }));
  }
  return list;
}

// deps: invoke(command, args), now(), log(level, message), t(key, options),
// customTargets() (promise of the stored custom targets), unpin(key) (promise).
export function createPingTargets(deps) {
  const d = deps;
  const state = { list: [], loaded: false, loading: null };

  async function readCache() {
    return cachedTargets(await d.invoke('load_ping_targets'));
  }

  async function fromRouter() {
    const answer = await d.invoke('router_request', { command: 'get_ping' });
    const list = routerTargetsFromAnswer(typeof answer === 'string' ? JSON.parse(answer) : answer);
    // An empty answer is no better than none: the cache or the fallback serve this run.
    if (list.length === 0) throw new Error('The router named no ping targets');
    return list;
  }

  async function chain() {
    try {
      const cache = await readCache();
      const age = d.now() - cache.timestamp;
      // A cache stamped in the future (the clock was set back) is not trusted as fresh.
      if (cache.targets.length > 0 && age >= 0 && age < CACHE_FRESH_MS) {
        d.log('info', d.t('ping.log.loadedFromCache', { count: cache.targets.length, hours: Math.floor(age / 3_600_000) }));
        return cache.targets;
      }
      if (cache.targets.length > 0) d.log('info', d.t('ping.log.cacheExpired'));
    } catch {
      d.log('info', d.t('ping.log.noCache'));
    }

    let routerList = null;
    try {
      routerList = await fromRouter();
    } catch {
      routerList = null;
    }
    if (routerList) {
      d.log('info', d.t('ping.log.fetchedFromRouter', { count: routerList.length }));
      try {
        await d.invoke('save_ping_targets', { data: JSON.stringify({ timestamp: d.now(), targets: routerList.map(cacheEntry) }) });
        d.log('info', d.t('ping.log.cached', { count: routerList.length }));
      } catch {
        d.log('warn', d.t('ping.log.cacheSaveFailed'));
      }
      return routerList;
    }

    try {
      const stale = await readCache();
      if (stale.targets.length > 0) {
        d.log('warn', d.t('ping.log.staleCache'));
        return stale.targets;
      }
    } catch {
      // no cache at all: the fallback below
    }
    d.log('warn', d.t('ping.log.fallback'));
    return fallbackTargets(d.t);
  }

  async function push() {
    if (state.list.length === 0) return;
    try {
      await d.invoke('set_collector_ping_targets', { targetsJson: collectorTargetsJson(state.list) });
    } catch {
      // The collector keeps its previous targets.
    }
  }

  async function load() {
    if (state.loaded) return state.list;
    state.loading ??= (async () => {
      const list = await chain();
      appendCustomTargets(list, await d.customTargets(), d.t);
      state.list = list;
      state.loaded = true;
      await push();
      return state.list;
    })().finally(() => {
      state.loading = null;
    });
    return state.loading;
  }

  // After the custom targets changed: drops custom entries that are gone (answering their keys,
  // which also leave the pins), renames kept ones and appends new ones, then pushes the list.
  async function mergeCustom() {
    if (state.loading) await state.loading.catch(() => {});
    if (!state.loaded) return { removed: [] };
    const customs = await d.customTargets();
    const addresses = new Set(customs.map((c) => text(c?.address)));
    const removed = [];
    state.list = state.list.filter((item) => {
      if (!item.custom || addresses.has(item.address)) return true;
      removed.push(item.key);
      return false;
    });
    for (const key of removed) {
      try {
        await d.unpin(key);
      } catch {
        // an unsaved pin of a gone target draws nothing
      }
    }
    for (const custom of customs) {
      const address = text(custom?.address);
      if (!address) continue;
      const listed = state.list.find((item) => item.address === address);
      if (listed) {
        if (listed.custom) listed.service = customName(custom);
      } else {
        state.list.push(target(address, address, customName(custom), d.t('ping.custom'), { custom: true }));
      }
    }
    await push();
    return { removed };
  }

  // New texts for the fallback targets after a language change.
  function retranslate() {
    for (const item of state.list) {
      if (!item.fallback) continue;
      const known = FALLBACK_TARGETS.find((f) => f.key === item.key);
      if (!known) continue;
      item.service = d.t(known.serviceKey);
      item.location = d.t(known.locationKey);
    }
  }

  return {
    load,
    mergeCustom,
    push,
    retranslate,
    list: () => state.list,
    isLoaded: () => state.loaded,
  };
}

// ---- the page's instance ----

async function storedCustomTargets() {
  const config = currentConfig ?? (await loadConfig());
  return Array.isArray(config?.customPingTargets) ? config.customPingTargets : [];
}

export function storedPinnedTargets() {
  return Array.isArray(currentConfig?.pinnedPingTargets) ? currentConfig.pinnedPingTargets : [];
}

export function storedCustomTargetsSync() {
  return Array.isArray(currentConfig?.customPingTargets) ? currentConfig.customPingTargets : [];
}

const pageTargets = createPingTargets({
  invoke,
  now: () => Date.now(),
  log: (level, message) => addLog(level, message),
  t,
  customTargets: storedCustomTargets,
  unpin: (key) => unpinPingTarget(key),
});

export const loadPingTargets = () => pageTargets.load();
export const pushCollectorPingTargets = () => pageTargets.push();
export const mergeCustomPingTargets = () => pageTargets.mergeCustom();
export const retranslatePingTargets = () => pageTargets.retranslate();
export const pingTargetList = () => pageTargets.list();
export const pingTargetsLoaded = () => pageTargets.isLoaded();
