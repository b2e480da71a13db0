// The Filipino table. One file per namespace under ./fil/.
import common from './fil/common.js';
import nav from './fil/nav.js';
import sidebar from './fil/sidebar.js';
import log from './fil/log.js';
import location from './fil/location.js';
import geolocation from './fil/geolocation.js';
import alerts from './fil/alerts.js';
import notifications from './fil/notifications.js';
import a11y from './fil/a11y.js';
import dataTable from './fil/dataTable.js';
import languagePicker from './fil/languagePicker.js';
import translationMode from './fil/translationMode.js';
import glance from './fil/glance.js';
import session from './fil/session.js';
import live from './fil/live.js';
import obstruction from './fil/obstruction.js';
import utils from './fil/utils.js';
import analytics from './fil/analytics.js';
import hardwareInsights from './fil/hardwareInsights.js';
import strip from './fil/strip.js';
import update from './fil/update.js';
import reboot from './fil/reboot.js';
import chart from './fil/chart.js';
import history from './fil/history.js';
import connection from './fil/connection.js';
import splash from './fil/splash.js';
import blur from './fil/blur.js';
import screenshot from './fil/screenshot.js';
import reports from './fil/reports.js';
import ping from './fil/ping.js';
import tools from './fil/tools.js';
import debug from './fil/debug.js';
import modals from './fil/modals.js';
import diagnostics from './fil/diagnostics.js';
import settings from './fil/settings.js';
import markerSettings from './fil/markerSettings.js';
import router from './fil/router.js';
import devices from './fil/devices.js';
import starlink from './fil/starlink.js';
import weather from './fil/weather.js';
import weatherModal from './fil/weatherModal.js';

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
