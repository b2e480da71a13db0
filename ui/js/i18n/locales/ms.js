// The Malay table. One file per namespace under ./ms/.
import common from './ms/common.js';
import nav from './ms/nav.js';
import sidebar from './ms/sidebar.js';
import log from './ms/log.js';
import location from './ms/location.js';
import geolocation from './ms/geolocation.js';
import alerts from './ms/alerts.js';
import notifications from './ms/notifications.js';
import a11y from './ms/a11y.js';
import dataTable from './ms/dataTable.js';
import languagePicker from './ms/languagePicker.js';
import translationMode from './ms/translationMode.js';
import glance from './ms/glance.js';
import session from './ms/session.js';
import live from './ms/live.js';
import obstruction from './ms/obstruction.js';
import utils from './ms/utils.js';
import analytics from './ms/analytics.js';
import hardwareInsights from './ms/hardwareInsights.js';
import strip from './ms/strip.js';
import update from './ms/update.js';
import reboot from './ms/reboot.js';
import chart from './ms/chart.js';
import history from './ms/history.js';
import connection from './ms/connection.js';
import splash from './ms/splash.js';
import blur from './ms/blur.js';
import screenshot from './ms/screenshot.js';
import reports from './ms/reports.js';
import ping from './ms/ping.js';
import tools from './ms/tools.js';
import debug from './ms/debug.js';
import modals from './ms/modals.js';
import diagnostics from './ms/diagnostics.js';
import settings from './ms/settings.js';
import markerSettings from './ms/markerSettings.js';
import router from './ms/router.js';
import devices from './ms/devices.js';
import starlink from './ms/starlink.js';
import weather from './ms/weather.js';
import weatherModal from './ms/weatherModal.js';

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
