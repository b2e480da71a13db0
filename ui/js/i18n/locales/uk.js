// The Ukrainian table. One file per namespace under ./uk/.
import common from './uk/common.js';
import nav from './uk/nav.js';
import sidebar from './uk/sidebar.js';
import log from './uk/log.js';
import location from './uk/location.js';
import geolocation from './uk/geolocation.js';
import alerts from './uk/alerts.js';
import notifications from './uk/notifications.js';
import a11y from './uk/a11y.js';
import dataTable from './uk/dataTable.js';
import languagePicker from './uk/languagePicker.js';
import translationMode from './uk/translationMode.js';
import glance from './uk/glance.js';
import session from './uk/session.js';
import live from './uk/live.js';
import obstruction from './uk/obstruction.js';
import utils from './uk/utils.js';
import analytics from './uk/analytics.js';
import hardwareInsights from './uk/hardwareInsights.js';
import strip from './uk/strip.js';
import update from './uk/update.js';
import reboot from './uk/reboot.js';
import chart from './uk/chart.js';
import history from './uk/history.js';
import connection from './uk/connection.js';
import splash from './uk/splash.js';
import blur from './uk/blur.js';
import screenshot from './uk/screenshot.js';
import reports from './uk/reports.js';
import ping from './uk/ping.js';
import tools from './uk/tools.js';
import debug from './uk/debug.js';
import modals from './uk/modals.js';
import diagnostics from './uk/diagnostics.js';
import settings from './uk/settings.js';
import markerSettings from './uk/markerSettings.js';
import router from './uk/router.js';
import devices from './uk/devices.js';
import starlink from './uk/starlink.js';
import weather from './uk/weather.js';
import weatherModal from './uk/weatherModal.js';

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
