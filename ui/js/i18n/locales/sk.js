// The Slovak table. One file per namespace under ./sk/.
import common from './sk/common.js';
import nav from './sk/nav.js';
import sidebar from './sk/sidebar.js';
import log from './sk/log.js';
import location from './sk/location.js';
import geolocation from './sk/geolocation.js';
import alerts from './sk/alerts.js';
import notifications from './sk/notifications.js';
import a11y from './sk/a11y.js';
import dataTable from './sk/dataTable.js';
import languagePicker from './sk/languagePicker.js';
import translationMode from './sk/translationMode.js';
import glance from './sk/glance.js';
import session from './sk/session.js';
import live from './sk/live.js';
import obstruction from './sk/obstruction.js';
import utils from './sk/utils.js';
import analytics from './sk/analytics.js';
import hardwareInsights from './sk/hardwareInsights.js';
import strip from './sk/strip.js';
import update from './sk/update.js';
import reboot from './sk/reboot.js';
import chart from './sk/chart.js';
import history from './sk/history.js';
import connection from './sk/connection.js';
import splash from './sk/splash.js';
import blur from './sk/blur.js';
import screenshot from './sk/screenshot.js';
import reports from './sk/reports.js';
import ping from './sk/ping.js';
import tools from './sk/tools.js';
import debug from './sk/debug.js';
import modals from './sk/modals.js';
import diagnostics from './sk/diagnostics.js';
import settings from './sk/settings.js';
import markerSettings from './sk/markerSettings.js';
import router from './sk/router.js';
import devices from './sk/devices.js';
import starlink from './sk/starlink.js';
import weather from './sk/weather.js';
import weatherModal from './sk/weatherModal.js';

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
