// The Romanian table. One file per namespace under ./ro/.
import common from './ro/common.js';
import nav from './ro/nav.js';
import sidebar from './ro/sidebar.js';
import log from './ro/log.js';
import location from './ro/location.js';
import geolocation from './ro/geolocation.js';
import alerts from './ro/alerts.js';
import notifications from './ro/notifications.js';
import a11y from './ro/a11y.js';
import dataTable from './ro/dataTable.js';
import languagePicker from './ro/languagePicker.js';
import translationMode from './ro/translationMode.js';
import glance from './ro/glance.js';
import session from './ro/session.js';
import live from './ro/live.js';
import obstruction from './ro/obstruction.js';
import utils from './ro/utils.js';
import analytics from './ro/analytics.js';
import hardwareInsights from './ro/hardwareInsights.js';
import strip from './ro/strip.js';
import update from './ro/update.js';
import reboot from './ro/reboot.js';
import chart from './ro/chart.js';
import history from './ro/history.js';
import connection from './ro/connection.js';
import splash from './ro/splash.js';
import blur from './ro/blur.js';
import screenshot from './ro/screenshot.js';
import reports from './ro/reports.js';
import ping from './ro/ping.js';
import tools from './ro/tools.js';
import debug from './ro/debug.js';
import modals from './ro/modals.js';
import diagnostics from './ro/diagnostics.js';
import settings from './ro/settings.js';
import markerSettings from './ro/markerSettings.js';
import router from './ro/router.js';
import devices from './ro/devices.js';
import starlink from './ro/starlink.js';
import weather from './ro/weather.js';
import weatherModal from './ro/weatherModal.js';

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
