// The Slovenian table. One file per namespace under ./sl/.
import common from './sl/common.js';
import nav from './sl/nav.js';
import sidebar from './sl/sidebar.js';
import log from './sl/log.js';
import location from './sl/location.js';
import geolocation from './sl/geolocation.js';
import alerts from './sl/alerts.js';
import notifications from './sl/notifications.js';
import a11y from './sl/a11y.js';
import dataTable from './sl/dataTable.js';
import languagePicker from './sl/languagePicker.js';
import translationMode from './sl/translationMode.js';
import glance from './sl/glance.js';
import session from './sl/session.js';
import live from './sl/live.js';
import obstruction from './sl/obstruction.js';
import utils from './sl/utils.js';
import analytics from './sl/analytics.js';
import hardwareInsights from './sl/hardwareInsights.js';
import strip from './sl/strip.js';
import update from './sl/update.js';
import reboot from './sl/reboot.js';
import chart from './sl/chart.js';
import history from './sl/history.js';
import connection from './sl/connection.js';
import splash from './sl/splash.js';
import blur from './sl/blur.js';
import screenshot from './sl/screenshot.js';
import reports from './sl/reports.js';
import ping from './sl/ping.js';
import tools from './sl/tools.js';
import debug from './sl/debug.js';
import modals from './sl/modals.js';
import diagnostics from './sl/diagnostics.js';
import settings from './sl/settings.js';
import markerSettings from './sl/markerSettings.js';
import router from './sl/router.js';
import devices from './sl/devices.js';
import starlink from './sl/starlink.js';
import weather from './sl/weather.js';
import weatherModal from './sl/weatherModal.js';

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
