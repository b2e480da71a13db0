// The Thai table. One file per namespace under ./th/.
import common from './th/common.js';
import nav from './th/nav.js';
import sidebar from './th/sidebar.js';
import log from './th/log.js';
import location from './th/location.js';
import geolocation from './th/geolocation.js';
import alerts from './th/alerts.js';
import notifications from './th/notifications.js';
import a11y from './th/a11y.js';
import dataTable from './th/dataTable.js';
import languagePicker from './th/languagePicker.js';
import translationMode from './th/translationMode.js';
import glance from './th/glance.js';
import session from './th/session.js';
import live from './th/live.js';
import obstruction from './th/obstruction.js';
import utils from './th/utils.js';
import analytics from './th/analytics.js';
import hardwareInsights from './th/hardwareInsights.js';
import strip from './th/strip.js';
import update from './th/update.js';
import reboot from './th/reboot.js';
import chart from './th/chart.js';
import history from './th/history.js';
import connection from './th/connection.js';
import splash from './th/splash.js';
import blur from './th/blur.js';
import screenshot from './th/screenshot.js';
import reports from './th/reports.js';
import ping from './th/ping.js';
import tools from './th/tools.js';
import debug from './th/debug.js';
import modals from './th/modals.js';
import diagnostics from './th/diagnostics.js';
import settings from './th/settings.js';
import markerSettings from './th/markerSettings.js';
import router from './th/router.js';
import devices from './th/devices.js';
import starlink from './th/starlink.js';
import weather from './th/weather.js';
import weatherModal from './th/weatherModal.js';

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
