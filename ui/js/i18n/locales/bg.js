// The Bulgarian table. One file per namespace under ./bg/.
import common from './bg/common.js';
import nav from './bg/nav.js';
import sidebar from './bg/sidebar.js';
import log from './bg/log.js';
import location from './bg/location.js';
import geolocation from './bg/geolocation.js';
import alerts from './bg/alerts.js';
import notifications from './bg/notifications.js';
import a11y from './bg/a11y.js';
import dataTable from './bg/dataTable.js';
import languagePicker from './bg/languagePicker.js';
import translationMode from './bg/translationMode.js';
import glance from './bg/glance.js';
import session from './bg/session.js';
import live from './bg/live.js';
import obstruction from './bg/obstruction.js';
import utils from './bg/utils.js';
import analytics from './bg/analytics.js';
import hardwareInsights from './bg/hardwareInsights.js';
import strip from './bg/strip.js';
import update from './bg/update.js';
import reboot from './bg/reboot.js';
import chart from './bg/chart.js';
import history from './bg/history.js';
import connection from './bg/connection.js';
import splash from './bg/splash.js';
import blur from './bg/blur.js';
import screenshot from './bg/screenshot.js';
import reports from './bg/reports.js';
import ping from './bg/ping.js';
import tools from './bg/tools.js';
import debug from './bg/debug.js';
import modals from './bg/modals.js';
import diagnostics from './bg/diagnostics.js';
import settings from './bg/settings.js';
import markerSettings from './bg/markerSettings.js';
import router from './bg/router.js';
import devices from './bg/devices.js';
import starlink from './bg/starlink.js';
import weather from './bg/weather.js';
import weatherModal from './bg/weatherModal.js';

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
