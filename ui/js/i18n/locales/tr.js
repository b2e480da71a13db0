// The Turkish table. One file per namespace under ./tr/.
import common from './tr/common.js';
import nav from './tr/nav.js';
import sidebar from './tr/sidebar.js';
import log from './tr/log.js';
import location from './tr/location.js';
import geolocation from './tr/geolocation.js';
import alerts from './tr/alerts.js';
import notifications from './tr/notifications.js';
import a11y from './tr/a11y.js';
import dataTable from './tr/dataTable.js';
import languagePicker from './tr/languagePicker.js';
import translationMode from './tr/translationMode.js';
import glance from './tr/glance.js';
import session from './tr/session.js';
import live from './tr/live.js';
import obstruction from './tr/obstruction.js';
import utils from './tr/utils.js';
import analytics from './tr/analytics.js';
import hardwareInsights from './tr/hardwareInsights.js';
import strip from './tr/strip.js';
import update from './tr/update.js';
import reboot from './tr/reboot.js';
import chart from './tr/chart.js';
import history from './tr/history.js';
import connection from './tr/connection.js';
import splash from './tr/splash.js';
import blur from './tr/blur.js';
import screenshot from './tr/screenshot.js';
import reports from './tr/reports.js';
import ping from './tr/ping.js';
import tools from './tr/tools.js';
import debug from './tr/debug.js';
import modals from './tr/modals.js';
import diagnostics from './tr/diagnostics.js';
import settings from './tr/settings.js';
import markerSettings from './tr/markerSettings.js';
import router from './tr/router.js';
import devices from './tr/devices.js';
import starlink from './tr/starlink.js';
import weather from './tr/weather.js';
import weatherModal from './tr/weatherModal.js';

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
