// The debug view's network check: why the dish or the router cannot be reached. Routes to the
// configured device hosts, the two reachability answers, the machine's interfaces, interface
// binding and the hints that follow from them. The rules here take plain values; the view
// runs the calls and draws the result.
import { DEFAULT_DISH_ADDRESS, DEFAULT_ROUTER_ADDRESS, displayAddress } from '../core/splash-model.js';

// Kind of a network interface by its name.
export function interfaceKind(name) {
  if (typeof name !== 'string' || name === '') return 'virtual';
  const n = name.toLowerCase();
  if (['utun', 'tun', 'wg', 'tap', 'ppp', 'ipsec'].some((p) => n.startsWith(p))) return 'tunnel';
  if (['br', 'bridge', 'docker', 'veth'].some((p) => n.startsWith(p))) return 'bridge';
  if (['en', 'eth', 'wlan', 'wl', 'wi-fi'].some((p) => n.startsWith(p))) return 'physical';
  return 'virtual';
}

// {host, port} of a configured device address ("http://10.0.0.2:9200", "[::1]:9000",
// "192.168.100.1"), the built-in one's when none is configured.
export function deviceHost(configured, fallback) {
  const text = displayAddress(configured, fallback);
  const bracketed = /^\[([^\]]+)\](?::(\d+))?$/.exec(text);
  if (bracketed) return { host: bracketed[1], port: bracketed[2] ?? null };
  const colon = text.lastIndexOf(':');
  if (colon > 0 && text.indexOf(':') === colon) return { host: text.slice(0, colon), port: text.slice(colon + 1) || null };
  return { host: text, port: null };
}

// The hosts and gRPC ports the check probes, from the network settings.
export function checkTargets(network = {}) {
  const dish = deviceHost(network?.dishAddress, DEFAULT_DISH_ADDRESS);
  const router = deviceHost(network?.routerAddress, DEFAULT_ROUTER_ADDRESS);
  return {
    dish: { host: dish.host, port: dish.port ?? '9200' },
    router: { host: router.host, port: router.port ?? '9000' },
  };
}

function hasRoute(route) {
  return Boolean(route && typeof route === 'object' && typeof route.localAddr === 'string' && route.localAddr !== '');
}

function routeIsTunnel(route) {
  return hasRoute(route) && interfaceKind(route.interfaceName) === 'tunnel';
}

// A route cell: {text, tone} with tone 'warning' (a tunnel), 'plain' (another interface) or
// 'muted' (no route).
export function routeCell(route) {
  if (!hasRoute(route)) return { text: '—', tone: 'muted' };
  const name = typeof route.interfaceName === 'string' && route.interfaceName !== '' ? route.interfaceName : null;
  return {
    text: name ? `${route.localAddr} (${name})` : route.localAddr,
    tone: interfaceKind(name) === 'tunnel' ? 'warning' : 'plain',
  };
}

export function isBindEnabled(network) {
  return Boolean(network?.bindInterfaceEnabled);
}

// The hint keys (debug.hints.*), in order, no repeats.
export function networkHints({ dishReachable, routerReachable, dishRoute, routerRoute, bindEnabled, isMac }) {
  const hints = [];
  const add = (key) => {
    if (!hints.includes(key)) hints.push(key);
  };
  if (!dishReachable && !routerReachable) add('neitherReachable');
  if (routeIsTunnel(dishRoute) && !bindEnabled) add('vpnTunnel');
  if (routerReachable && !dishReachable && !routeIsTunnel(dishRoute)) add('dishUnreachable');
  if (dishReachable && !routerReachable && !routeIsTunnel(routerRoute)) add('routerUnreachable');
  if (isMac && (!dishReachable || !routerReachable)) add('macLocalNetwork');
  return hints;
}

export function vpnDetected(dishRoute, routerRoute) {
  return routeIsTunnel(dishRoute) || routeIsTunnel(routerRoute);
}

// One line per interface: its name, a blank and its address in parentheses.
export function interfaceLines(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((i) => i && typeof i === 'object' && i.name)
    .map((i) => (i.address ? `${i.name} (${i.address})` : String(i.name)));
}
