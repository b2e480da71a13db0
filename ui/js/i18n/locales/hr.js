// The Croatian table. One file per namespace under ./hr/.
import common from './hr/common.js';
import nav from './hr/nav.js';
import sidebar from './hr/sidebar.js';
import log from './hr/log.js';
import location from './hr/location.js';
import geolocation from './hr/geolocation.js';
import alerts from './hr/alerts.js';
import notifications from './hr/notifications.js';
import a11y from './hr/a11y.js';
import dataTable from './hr/dataTable.js';
import languagePicker from './hr/languagePicker.js';
import translationMode from './hr/translationMode.js';
import glance from './hr/glance.js';
import session from './hr/session.js';
import live from './hr/live.js';
import obstruction from './hr/obstruction.js';
import utils from './hr/utils.js';
import analytics from './hr/analytics.js';
import hardwareInsights from './hr/hardwareInsights.js';
import strip from './hr/strip.js';
import update from './hr/update.js';
import reboot from './hr/reboot.js';
import chart from './hr/chart.js';
import history from './hr/history.js';
import connection from './hr/connection.js';
import splash from './hr/splash.js';
import blur from './hr/blur.js';
import screenshot from './hr/screenshot.js';
import reports from './hr/reports.js';
import ping from './hr/ping.js';
import tools from './hr/tools.js';
import debug from './hr/debug.js';
import modals from './hr/modals.js';
import diagnostics from './hr/diagnostics.js';
import settings from './hr/settings.js';
import markerSettings from './hr/markerSettings.js';
import router from './hr/router.js';
import devices from './hr/devices.js';
import starlink from './hr/starlink.js';
import weather from './hr/weather.js';
import weatherModal from './hr/weatherModal.js';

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
