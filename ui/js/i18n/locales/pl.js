// The Polish table. One file per namespace under ./pl/.
import common from './pl/common.js';
import nav from './pl/nav.js';
import sidebar from './pl/sidebar.js';
import log from './pl/log.js';
import location from './pl/location.js';
import geolocation from './pl/geolocation.js';
import alerts from './pl/alerts.js';
import notifications from './pl/notifications.js';
import a11y from './pl/a11y.js';
import dataTable from './pl/dataTable.js';
import languagePicker from './pl/languagePicker.js';
import translationMode from './pl/translationMode.js';
import glance from './pl/glance.js';
import session from './pl/session.js';
import live from './pl/live.js';
import obstruction from './pl/obstruction.js';
import utils from './pl/utils.js';
import analytics from './pl/analytics.js';
import hardwareInsights from './pl/hardwareInsights.js';
import strip from './pl/strip.js';
import update from './pl/update.js';
import reboot from './pl/reboot.js';
import chart from './pl/chart.js';
import history from './pl/history.js';
import connection from './pl/connection.js';
import splash from './pl/splash.js';
import blur from './pl/blur.js';
import screenshot from './pl/screenshot.js';
import reports from './pl/reports.js';
import ping from './pl/ping.js';
import tools from './pl/tools.js';
import debug from './pl/debug.js';
import modals from './pl/modals.js';
import diagnostics from './pl/diagnostics.js';
import settings from './pl/settings.js';
import markerSettings from './pl/markerSettings.js';
import router from './pl/router.js';
import devices from './pl/devices.js';
import starlink from './pl/starlink.js';
import weather from './pl/weather.js';
import weatherModal from './pl/weatherModal.js';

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
