// The Italian table. One file per namespace under ./it/.
import common from './it/common.js';
import nav from './it/nav.js';
import sidebar from './it/sidebar.js';
import log from './it/log.js';
import location from './it/location.js';
import geolocation from './it/geolocation.js';
import alerts from './it/alerts.js';
import notifications from './it/notifications.js';
import a11y from './it/a11y.js';
import dataTable from './it/dataTable.js';
import languagePicker from './it/languagePicker.js';
import translationMode from './it/translationMode.js';
import glance from './it/glance.js';
import session from './it/session.js';
import live from './it/live.js';
import obstruction from './it/obstruction.js';
import utils from './it/utils.js';
import analytics from './it/analytics.js';
import hardwareInsights from './it/hardwareInsights.js';
import strip from './it/strip.js';
import update from './it/update.js';
import reboot from './it/reboot.js';
import chart from './it/chart.js';
import history from './it/history.js';
import connection from './it/connection.js';
import splash from './it/splash.js';
import blur from './it/blur.js';
import screenshot from './it/screenshot.js';
import reports from './it/reports.js';
import ping from './it/ping.js';
import tools from './it/tools.js';
import debug from './it/debug.js';
import modals from './it/modals.js';
import diagnostics from './it/diagnostics.js';
import settings from './it/settings.js';
import markerSettings from './it/markerSettings.js';
import router from './it/router.js';
import devices from './it/devices.js';
import starlink from './it/starlink.js';
import weather from './it/weather.js';
import weatherModal from './it/weatherModal.js';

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
