// The Portuguese (Europe) table. One file per namespace under ./pt/.
import common from './pt/common.js';
import nav from './pt/nav.js';
import sidebar from './pt/sidebar.js';
import log from './pt/log.js';
import location from './pt/location.js';
import geolocation from './pt/geolocation.js';
import alerts from './pt/alerts.js';
import notifications from './pt/notifications.js';
import a11y from './pt/a11y.js';
import dataTable from './pt/dataTable.js';
import languagePicker from './pt/languagePicker.js';
import translationMode from './pt/translationMode.js';
import glance from './pt/glance.js';
import session from './pt/session.js';
import live from './pt/live.js';
import obstruction from './pt/obstruction.js';
import utils from './pt/utils.js';
import analytics from './pt/analytics.js';
import hardwareInsights from './pt/hardwareInsights.js';
import strip from './pt/strip.js';
import update from './pt/update.js';
import reboot from './pt/reboot.js';
import chart from './pt/chart.js';
import history from './pt/history.js';
import connection from './pt/connection.js';
import splash from './pt/splash.js';
import blur from './pt/blur.js';
import screenshot from './pt/screenshot.js';
import reports from './pt/reports.js';
import ping from './pt/ping.js';
import tools from './pt/tools.js';
import debug from './pt/debug.js';
import modals from './pt/modals.js';
import diagnostics from './pt/diagnostics.js';
import settings from './pt/settings.js';
import markerSettings from './pt/markerSettings.js';
import router from './pt/router.js';
import devices from './pt/devices.js';
import starlink from './pt/starlink.js';
import weather from './pt/weather.js';
import weatherModal from './pt/weatherModal.js';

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
