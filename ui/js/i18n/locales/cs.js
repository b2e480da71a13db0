// The Czech table. One file per namespace under ./cs/.
import common from './cs/common.js';
import nav from './cs/nav.js';
import sidebar from './cs/sidebar.js';
import log from './cs/log.js';
import location from './cs/location.js';
import geolocation from './cs/geolocation.js';
import alerts from './cs/alerts.js';
import notifications from './cs/notifications.js';
import a11y from './cs/a11y.js';
import dataTable from './cs/dataTable.js';
import languagePicker from './cs/languagePicker.js';
import translationMode from './cs/translationMode.js';
import glance from './cs/glance.js';
import session from './cs/session.js';
import live from './cs/live.js';
import obstruction from './cs/obstruction.js';
import utils from './cs/utils.js';
import analytics from './cs/analytics.js';
import hardwareInsights from './cs/hardwareInsights.js';
import strip from './cs/strip.js';
import update from './cs/update.js';
import reboot from './cs/reboot.js';
import chart from './cs/chart.js';
import history from './cs/history.js';
import connection from './cs/connection.js';
import splash from './cs/splash.js';
import blur from './cs/blur.js';
import screenshot from './cs/screenshot.js';
import reports from './cs/reports.js';
import ping from './cs/ping.js';
import tools from './cs/tools.js';
import debug from './cs/debug.js';
import modals from './cs/modals.js';
import diagnostics from './cs/diagnostics.js';
import settings from './cs/settings.js';
import markerSettings from './cs/markerSettings.js';
import router from './cs/router.js';
import devices from './cs/devices.js';
import starlink from './cs/starlink.js';
import weather from './cs/weather.js';
import weatherModal from './cs/weatherModal.js';

export default {
  common,
  nav,
  sidebar,
  log,
  location,
  geolocation,
  alerts,
  notifications,
  a11y,
  dataTable,
  languagePicker,
  translationMode,
  glance,
  session,
  live,
  obstruction,
  utils,
  analytics,
  hardwareInsights,
  strip,
  update,
  reboot,
  chart,
  history,
  connection,
  splash,
  blur,
  screenshot,
  reports,
  ping,
  tools,
  debug,
  modals,
  diagnostics,
  settings,
  markerSettings,
  router,
  devices,
  starlink,
  weather,
  weatherModal,
};
