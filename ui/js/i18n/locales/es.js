// The Spanish table. One file per namespace under ./es/.
import common from './es/common.js';
import nav from './es/nav.js';
import sidebar from './es/sidebar.js';
import log from './es/log.js';
import location from './es/location.js';
import geolocation from './es/geolocation.js';
import alerts from './es/alerts.js';
import notifications from './es/notifications.js';
import a11y from './es/a11y.js';
import dataTable from './es/dataTable.js';
import languagePicker from './es/languagePicker.js';
import translationMode from './es/translationMode.js';
import glance from './es/glance.js';
import session from './es/session.js';
import live from './es/live.js';
import obstruction from './es/obstruction.js';
import utils from './es/utils.js';
import analytics from './es/analytics.js';
import hardwareInsights from './es/hardwareInsights.js';
import strip from './es/strip.js';
import update from './es/update.js';
import reboot from './es/reboot.js';
import chart from './es/chart.js';
import history from './es/history.js';
import connection from './es/connection.js';
import splash from './es/splash.js';
import blur from './es/blur.js';
import screenshot from './es/screenshot.js';
import reports from './es/reports.js';
import ping from './es/ping.js';
import tools from './es/tools.js';
import debug from './es/debug.js';
import modals from './es/modals.js';
import diagnostics from './es/diagnostics.js';
import settings from './es/settings.js';
import markerSettings from './es/markerSettings.js';
import router from './es/router.js';
import devices from './es/devices.js';
import starlink from './es/starlink.js';
import weather from './es/weather.js';
import weatherModal from './es/weatherModal.js';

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
