// The German table. One file per namespace under ./de/.
import common from './de/common.js';
import nav from './de/nav.js';
import sidebar from './de/sidebar.js';
import log from './de/log.js';
import location from './de/location.js';
import geolocation from './de/geolocation.js';
import alerts from './de/alerts.js';
import notifications from './de/notifications.js';
import a11y from './de/a11y.js';
import dataTable from './de/dataTable.js';
import languagePicker from './de/languagePicker.js';
import translationMode from './de/translationMode.js';
import glance from './de/glance.js';
import session from './de/session.js';
import live from './de/live.js';
import obstruction from './de/obstruction.js';
import utils from './de/utils.js';
import analytics from './de/analytics.js';
import hardwareInsights from './de/hardwareInsights.js';
import strip from './de/strip.js';
import update from './de/update.js';
import reboot from './de/reboot.js';
import chart from './de/chart.js';
import history from './de/history.js';
import connection from './de/connection.js';
import splash from './de/splash.js';
import blur from './de/blur.js';
import screenshot from './de/screenshot.js';
import reports from './de/reports.js';
import ping from './de/ping.js';
import tools from './de/tools.js';
import debug from './de/debug.js';
import modals from './de/modals.js';
import diagnostics from './de/diagnostics.js';
import settings from './de/settings.js';
import markerSettings from './de/markerSettings.js';
import router from './de/router.js';
import devices from './de/devices.js';
import starlink from './de/starlink.js';
import weather from './de/weather.js';
import weatherModal from './de/weatherModal.js';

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
