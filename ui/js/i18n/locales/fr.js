// The French table. One file per namespace under ./fr/.
import common from './fr/common.js';
import nav from './fr/nav.js';
import sidebar from './fr/sidebar.js';
import log from './fr/log.js';
import location from './fr/location.js';
import geolocation from './fr/geolocation.js';
import alerts from './fr/alerts.js';
import notifications from './fr/notifications.js';
import a11y from './fr/a11y.js';
import dataTable from './fr/dataTable.js';
import languagePicker from './fr/languagePicker.js';
import translationMode from './fr/translationMode.js';
import glance from './fr/glance.js';
import session from './fr/session.js';
import live from './fr/live.js';
import obstruction from './fr/obstruction.js';
import utils from './fr/utils.js';
import analytics from './fr/analytics.js';
import hardwareInsights from './fr/hardwareInsights.js';
import strip from './fr/strip.js';
import update from './fr/update.js';
import reboot from './fr/reboot.js';
import chart from './fr/chart.js';
import history from './fr/history.js';
import connection from './fr/connection.js';
import splash from './fr/splash.js';
import blur from './fr/blur.js';
import screenshot from './fr/screenshot.js';
import reports from './fr/reports.js';
import ping from './fr/ping.js';
import tools from './fr/tools.js';
import debug from './fr/debug.js';
import modals from './fr/modals.js';
import diagnostics from './fr/diagnostics.js';
import settings from './fr/settings.js';
import markerSettings from './fr/markerSettings.js';
import router from './fr/router.js';
import devices from './fr/devices.js';
import starlink from './fr/starlink.js';
import weather from './fr/weather.js';
import weatherModal from './fr/weatherModal.js';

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
