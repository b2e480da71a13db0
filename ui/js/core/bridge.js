// The one module that talks to the host program through its global script object: backend
// commands, backend events and the framework's facilities. Nothing here touches the global at
// load time, so the module also loads where the global is absent.

const NO_BRIDGE = 'The application bridge is not available';

function host() {
  return globalThis.__QUILM__ ?? null;
}

export function hasBridge() {
  return typeof host()?.core?.invoke === 'function';
}

// Calls a backend command. Resolves with its answer as is; rejects with the backend's failure
// sentence (a string).
export function invoke(command, args) {
  const bridge = host();
  if (typeof bridge?.core?.invoke !== 'function') return Promise.reject(NO_BRIDGE);
  try {
    return Promise.resolve(args === undefined ? bridge.core.invoke(command) : bridge.core.invoke(command, args));
  } catch (error) {
    return Promise.reject(errorText(error));
  }
}

// What a test run asked the program to shorten (nothing in normal use): `splashPauses: false`
// takes out the start-up splash's pauses.
export function testingSettings() {
  return host()?.testing ?? {};
}

// The text of a rejection, whether it is the backend's plain sentence or an error object.
export function errorText(error) {
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}

async function invokeParsed(command, args) {
  const answer = await invoke(command, args);
  if (typeof answer !== 'string') return answer;
  try {
    return JSON.parse(answer);
  } catch (error) {
    throw `${command} answered text that is not JSON: ${errorText(error)}`;
  }
}

// Listens to a backend event; resolves with the unlisten function once registered. The handler
// receives {event, payload}.
export async function listen(event, handler) {
  const bridge = host();
  if (typeof bridge?.event?.listen !== 'function') throw NO_BRIDGE;
  return bridge.event.listen(event, handler);
}

// An event payload that may arrive as JSON text or as a value: text is parsed; text that does
// not parse gives undefined (the event is dropped).
export function parseEventPayload(payload) {
  if (typeof payload !== 'string') return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return undefined;
  }
}

// ---- command wrappers ----

export const dishRequest = (command) => invokeParsed('dish_request', { command });
export const routerRequest = (command) => invokeParsed('router_request', { command });
export const isDishReachable = () => invoke('is_dish_reachable');
export const isRouterReachable = () => invoke('is_router_reachable');
export const rebootDish = () => invokeParsed('dish_request', { command: 'reboot' });
export const startRouterSpeedTest = () => invokeParsed('router_request', { command: 'start_speedtest' });
export const resetChannels = () => invoke('reset_channels');
export const minimiseToTray = (enabled) => invoke('set_minimise_to_tray', { enabled });
export const trayTitle = (enabled) => invoke('set_tray_title', { enabled });
export const isTrayTitleSupported = () => invoke('is_tray_title_supported');
export const isAutostartLaunch = () => invoke('is_autostart_launch');
export const getPageServices = () => invokeParsed('get_page_services');
export const setGlanceIdentity = (terminalName) =>
  invoke('set_glance_identity', { terminalName: terminalName ? terminalName : null });
export const setGlanceStrings = (strings) => invoke('set_glance_strings', { strings });
export const listNetworkInterfaces = () => invokeParsed('list_network_interfaces');
export const setBindInterface = (iface) => invoke('set_bind_interface', { interface: iface });
export const setDeviceAddresses = (dishAddress, routerAddress) =>
  invoke('set_device_addresses', { dishAddress, routerAddress });
export const setConnectionTimeouts = (connectSecs, requestSecs) =>
  invoke('set_connection_timeouts', { connectSecs, requestSecs });
export const setRouterAbsent = (absent) => invoke('set_collector_router_absent', { absent });
export const checkRoute = (address) => invokeParsed('check_route', { address });
export const setRetentionConfig = (days) => invoke('set_retention_config', { days });
export const getRetentionConfig = () => invoke('get_retention_config');
export const getSessionRetentionConfig = () => invoke('get_session_retention_config');
export const getDbStats = () => invokeParsed('get_db_stats_cmd');
export const runRetentionCleanup = () => invokeParsed('run_retention_cleanup_cmd');
export const vacuumDb = () => invokeParsed('vacuum_db_cmd');
export const exportDbBackup = () => invoke('export_db_backup_cmd');
export const getSessionSnapshot = (sessionId) => invoke('get_session_snapshot', { sessionId });
export const getSessionDiagnostics = (sessionId) => invoke('get_session_diagnostics', { sessionId });
export const getSessionSpeedTests = (sessionId) => invoke('get_session_speed_tests', { sessionId });
export const generatePdfReport = (payload, images, sessionName) =>
  invoke('generate_pdf_report', { payload, images, sessionName });
export const setSessionRetentionConfig = (days) => invoke('set_session_retention_config', { days });
export const queryChartBackfill = (deviceId, fromTs, toTs) =>
  invokeParsed('query_chart_backfill_cmd', { deviceId, fromTs, toTs });
export const queryChartBackfillBucketed = (deviceId, fromTs, toTs, bucketMs) =>
  invokeParsed('query_chart_backfill_bucketed_cmd', { deviceId, fromTs, toTs, bucketMs });
export const queryChartArchive = (deviceId, fromTs, toTs, bucketMs) =>
  invokeParsed('query_chart_archive_cmd', { deviceId, fromTs, toTs, bucketMs });
export const queryPingSamplesBucketed = (deviceId, fromTs, toTs, bucketMs) =>
  invokeParsed('query_ping_samples_bucketed_cmd', { deviceId, fromTs, toTs, bucketMs });
// In columns (see core/columns.js): up to 100,000 rows.
export const queryPingSamples = (deviceId, fromTs, toTs) =>
  invokeParsed('query_ping_samples_cmd', { deviceId, fromTs, toTs, columns: true });
export const nativePing = (address) => invokeParsed('native_ping', { address });
export const getDeviceId = () => invoke('get_device_id');
export const fetchPublicIp = () => invokeParsed('fetch_public_ip');
export const getSystemLocale = () => invoke('get_system_locale');
export const fetchTleData = () => invokeParsed('fetch_tle_data');
export const captureScreenshot = () => invoke('capture_screenshot');
export const submitDiagnostics = (payload) => invokeParsed('submit_diagnostics', { payload });
export const submitAnalytics = (payload) => invokeParsed('submit_analytics', { payload });
export const submitFirmwareSnapshot = (payload) => invokeParsed('submit_firmware_snapshot', { payload });
export const collectFirmwareReport = (dish, router) => invokeParsed('collect_firmware_report', { dish, router });
export const nativePingMulti = (address, count) => invokeParsed('native_ping_multi', { address, count });
export const routerPingMulti = (address, count) => invokeParsed('router_ping_multi', { address, count });
export const tracerouteHost = (address) => invoke('traceroute_host', { address });
export const dnsLookup = (hostname, recordType, server) => invokeParsed('dns_lookup', { hostname, recordType, server });
export const checkPort = (host, port, timeoutMs) => invokeParsed('check_port', { host, port, timeoutMs });
// `testId` names the run so that cancelIperf stops exactly this one.
export const runIperf = ({ server, port, duration, direction, testId }) =>
  invokeParsed('run_iperf', { server, port, duration, direction, testId });
export const cancelIperf = (testId) => invoke('cancel_iperf', { testId });
export const insertDiagnosticResult = (row) => invoke('insert_diagnostic_result_cmd', row);
export const readAppSecret = (key) => invoke('read_app_secret', { key });
export const storeAppSecret = (key, value) => invoke('store_app_secret', { key, value });
export const deleteAppSecret = (key) => invoke('delete_app_secret', { key });
// The weather service's current-weather answer as JSON text.
export const fetchWeather = (lat, lon, apiKey) => invoke('fetch_weather', { lat, lon, apiKey });
export const validateWeatherKey = (apiKey) => invoke('validate_weather_key', { apiKey });
export const setCollectorWeatherKey = (apiKey) => invoke('set_collector_weather_key', { apiKey: apiKey ?? null });

// ---- framework facilities (plugin commands routed by name) ----

const plugin = (name, command, args) => invoke(`plugin:${name}|${command}`, args ?? {});

export const app = {
  version: () => plugin('app', 'version'),
  setTheme: (theme) => plugin('app', 'set_app_theme', { theme: theme ?? null }),
};

export const appWindow = {
  setTheme: (theme) => plugin('window', 'set_theme', { label: 'main', value: theme ?? null }),
  isFullscreen: () => plugin('window', 'is_fullscreen', { label: 'main' }),
};

export const os = {
  // The OS plugin puts these values into the page; asked for when it has not.
  type: async () => host()?.os?.type ?? plugin('os', 'os_type'),
  arch: async () => host()?.os?.arch ?? plugin('os', 'arch'),
};

// The file system below the application data directory.
const APP_DATA = 'AppData';
export const fs = {
  exists: (path) => plugin('fs', 'exists', { path, options: { baseDir: APP_DATA } }),
  readTextFile: (path) => plugin('fs', 'read_text_file', { path, options: { baseDir: APP_DATA } }),
  writeTextFile: (path, contents) => plugin('fs', 'write_text_file', { path, contents, options: { baseDir: APP_DATA } }),
  mkdir: (path, recursive = true) => plugin('fs', 'mkdir', { path, options: { baseDir: APP_DATA, recursive } }),
  rename: (oldPath, newPath) =>
    plugin('fs', 'rename', { oldPath, newPath, options: { oldPathBaseDir: APP_DATA, newPathBaseDir: APP_DATA } }),
};

// The storage the settings file uses.
export function appDataFs() {
  return {
    exists: (name) => fs.exists(name),
    readText: (name) => fs.readTextFile(name),
    writeText: (name, text) => fs.writeTextFile(name, text),
    rename: (from, to) => fs.rename(from, to),
    mkdirBase: () => fs.mkdir('', true),
  };
}

export const shell = {
  open: (url) => plugin('shell', 'open', { path: url }),
};

export const notification = {
  isPermissionGranted: () => plugin('notification', 'is_permission_granted'),
};

export const updater = {
  // Answers {version, date, body} or null.
  check: () => plugin('updater', 'check'),
  // Progress arrives as the event `updater:progress` with {event, data}: `Started`
  // ({contentLength}), `Progress` ({chunkLength}) and `Finished`.
  async downloadAndInstall(onEvent) {
    const unlisten = onEvent ? await listen('updater:progress', (e) => onEvent(parseEventPayload(e.payload))) : null;
    try {
      return await plugin('updater', 'download_and_install');
    } finally {
      unlisten?.();
    }
  },
};

export const processControl = {
  restart: () => plugin('process', 'restart'),
};

export const autostart = {
  isEnabled: () => plugin('autostart', 'is_enabled'),
  enable: () => plugin('autostart', 'enable'),
  disable: () => plugin('autostart', 'disable'),
};
