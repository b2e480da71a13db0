// The Indonesian table. One file per namespace under ./id/.
import common from './id/common.js';
import nav from './id/nav.js';
import sidebar from './id/sidebar.js';
import log from './id/log.js';
import location from './id/location.js';
import geolocation from './id/geolocation.js';
import alerts from './id/alerts.js';
import notifications from './id/notifications.js';
import a11y from './id/a11y.js';
import dataTable from './id/dataTable.js';
import languagePicker from './id/languagePicker.js';
import translationMode from './id/translationMode.js';
import glance from './id/glance.js';
import session from './id/session.js';
import live from './id/live.js';
import obstruction from './id/obstruction.js';
import utils from './id/utils.js';
import analytics from './id/analytics.js';
import hardwareInsights from './id/hardwareInsights.js';
import strip from './id/strip.js';
import update from './id/update.js';
import reboot from './id/reboot.js';
import chart from './id/chart.js';
import history from './id/history.js';
import connection from './id/connection.js';
import splash from './id/splash.js';
import blur from './id/blur.js';
import screenshot from './id/screenshot.js';
import reports from './id/reports.js';
import ping from './id/ping.js';
import tools from './id/tools.js';
import debug from './id/debug.js';
import modals from './id/modals.js';
import diagnostics from './id/diagnostics.js';
import settings from './id/settings.js';
import markerSettings from './id/markerSettings.js';
import router from './id/router.js';
import devices from './id/devices.js';
import starlink from './id/starlink.js';
import weather from './id/weather.js';
import weatherModal from './id/weatherModal.js';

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
