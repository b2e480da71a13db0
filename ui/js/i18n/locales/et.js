// The Estonian table. One file per namespace under ./et/.
import common from './et/common.js';
import nav from './et/nav.js';
import sidebar from './et/sidebar.js';
import log from './et/log.js';
import location from './et/location.js';
import geolocation from './et/geolocation.js';
import alerts from './et/alerts.js';
import notifications from './et/notifications.js';
import a11y from './et/a11y.js';
import dataTable from './et/dataTable.js';
import languagePicker from './et/languagePicker.js';
import translationMode from './et/translationMode.js';
import glance from './et/glance.js';
import session from './et/session.js';
import live from './et/live.js';
import obstruction from './et/obstruction.js';
import utils from './et/utils.js';
import analytics from './et/analytics.js';
import hardwareInsights from './et/hardwareInsights.js';
import strip from './et/strip.js';
import update from './et/update.js';
import reboot from './et/reboot.js';
import chart from './et/chart.js';
import history from './et/history.js';
import connection from './et/connection.js';
import splash from './et/splash.js';
import blur from './et/blur.js';
import screenshot from './et/screenshot.js';
import reports from './et/reports.js';
import ping from './et/ping.js';
import tools from './et/tools.js';
import debug from './et/debug.js';
import modals from './et/modals.js';
import diagnostics from './et/diagnostics.js';
import settings from './et/settings.js';
import markerSettings from './et/markerSettings.js';
import router from './et/router.js';
import devices from './et/devices.js';
import starlink from './et/starlink.js';
import weather from './et/weather.js';
import weatherModal from './et/weatherModal.js';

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
