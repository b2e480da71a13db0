// The Serbian table (Latin script). One file per namespace under ./sr/.
import common from './sr/common.js';
import nav from './sr/nav.js';
import sidebar from './sr/sidebar.js';
import log from './sr/log.js';
import location from './sr/location.js';
import geolocation from './sr/geolocation.js';
import alerts from './sr/alerts.js';
import notifications from './sr/notifications.js';
import a11y from './sr/a11y.js';
import dataTable from './sr/dataTable.js';
import languagePicker from './sr/languagePicker.js';
import translationMode from './sr/translationMode.js';
import glance from './sr/glance.js';
import session from './sr/session.js';
import live from './sr/live.js';
import obstruction from './sr/obstruction.js';
import utils from './sr/utils.js';
import analytics from './sr/analytics.js';
import hardwareInsights from './sr/hardwareInsights.js';
import strip from './sr/strip.js';
import update from './sr/update.js';
import reboot from './sr/reboot.js';
import chart from './sr/chart.js';
import history from './sr/history.js';
import connection from './sr/connection.js';
import splash from './sr/splash.js';
import blur from './sr/blur.js';
import screenshot from './sr/screenshot.js';
import reports from './sr/reports.js';
import ping from './sr/ping.js';
import tools from './sr/tools.js';
import debug from './sr/debug.js';
import modals from './sr/modals.js';
import diagnostics from './sr/diagnostics.js';
import settings from './sr/settings.js';
import markerSettings from './sr/markerSettings.js';
import router from './sr/router.js';
import devices from './sr/devices.js';
import starlink from './sr/starlink.js';
import weather from './sr/weather.js';
import weatherModal from './sr/weatherModal.js';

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
