// The Latvian table. One file per namespace under ./lv/.
import common from './lv/common.js';
import nav from './lv/nav.js';
import sidebar from './lv/sidebar.js';
import log from './lv/log.js';
import location from './lv/location.js';
import geolocation from './lv/geolocation.js';
import alerts from './lv/alerts.js';
import notifications from './lv/notifications.js';
import a11y from './lv/a11y.js';
import dataTable from './lv/dataTable.js';
import languagePicker from './lv/languagePicker.js';
import translationMode from './lv/translationMode.js';
import glance from './lv/glance.js';
import session from './lv/session.js';
import live from './lv/live.js';
import obstruction from './lv/obstruction.js';
import utils from './lv/utils.js';
import analytics from './lv/analytics.js';
import hardwareInsights from './lv/hardwareInsights.js';
import strip from './lv/strip.js';
import update from './lv/update.js';
import reboot from './lv/reboot.js';
import chart from './lv/chart.js';
import history from './lv/history.js';
import connection from './lv/connection.js';
import splash from './lv/splash.js';
import blur from './lv/blur.js';
import screenshot from './lv/screenshot.js';
import reports from './lv/reports.js';
import ping from './lv/ping.js';
import tools from './lv/tools.js';
import debug from './lv/debug.js';
import modals from './lv/modals.js';
import diagnostics from './lv/diagnostics.js';
import settings from './lv/settings.js';
import markerSettings from './lv/markerSettings.js';
import router from './lv/router.js';
import devices from './lv/devices.js';
import starlink from './lv/starlink.js';
import weather from './lv/weather.js';
import weatherModal from './lv/weatherModal.js';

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
