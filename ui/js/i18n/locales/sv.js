// The Swedish table. One file per namespace under ./sv/.
import common from './sv/common.js';
import nav from './sv/nav.js';
import sidebar from './sv/sidebar.js';
import log from './sv/log.js';
import location from './sv/location.js';
import geolocation from './sv/geolocation.js';
import alerts from './sv/alerts.js';
import notifications from './sv/notifications.js';
import a11y from './sv/a11y.js';
import dataTable from './sv/dataTable.js';
import languagePicker from './sv/languagePicker.js';
import translationMode from './sv/translationMode.js';
import glance from './sv/glance.js';
import session from './sv/session.js';
import live from './sv/live.js';
import obstruction from './sv/obstruction.js';
import utils from './sv/utils.js';
import analytics from './sv/analytics.js';
import hardwareInsights from './sv/hardwareInsights.js';
import strip from './sv/strip.js';
import update from './sv/update.js';
import reboot from './sv/reboot.js';
import chart from './sv/chart.js';
import history from './sv/history.js';
import connection from './sv/connection.js';
import splash from './sv/splash.js';
import blur from './sv/blur.js';
import screenshot from './sv/screenshot.js';
import reports from './sv/reports.js';
import ping from './sv/ping.js';
import tools from './sv/tools.js';
import debug from './sv/debug.js';
import modals from './sv/modals.js';
import diagnostics from './sv/diagnostics.js';
import settings from './sv/settings.js';
import markerSettings from './sv/markerSettings.js';
import router from './sv/router.js';
import devices from './sv/devices.js';
import starlink from './sv/starlink.js';
import weather from './sv/weather.js';
import weatherModal from './sv/weatherModal.js';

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
