// The Maltese table. One file per namespace under ./mt/.
import common from './mt/common.js';
import nav from './mt/nav.js';
import sidebar from './mt/sidebar.js';
import log from './mt/log.js';
import location from './mt/location.js';
import geolocation from './mt/geolocation.js';
import alerts from './mt/alerts.js';
import notifications from './mt/notifications.js';
import a11y from './mt/a11y.js';
import dataTable from './mt/dataTable.js';
import languagePicker from './mt/languagePicker.js';
import translationMode from './mt/translationMode.js';
import glance from './mt/glance.js';
import session from './mt/session.js';
import live from './mt/live.js';
import obstruction from './mt/obstruction.js';
import utils from './mt/utils.js';
import analytics from './mt/analytics.js';
import hardwareInsights from './mt/hardwareInsights.js';
import strip from './mt/strip.js';
import update from './mt/update.js';
import reboot from './mt/reboot.js';
import chart from './mt/chart.js';
import history from './mt/history.js';
import connection from './mt/connection.js';
import splash from './mt/splash.js';
import blur from './mt/blur.js';
import screenshot from './mt/screenshot.js';
import reports from './mt/reports.js';
import ping from './mt/ping.js';
import tools from './mt/tools.js';
import debug from './mt/debug.js';
import modals from './mt/modals.js';
import diagnostics from './mt/diagnostics.js';
import settings from './mt/settings.js';
import markerSettings from './mt/markerSettings.js';
import router from './mt/router.js';
import devices from './mt/devices.js';
import starlink from './mt/starlink.js';
import weather from './mt/weather.js';
import weatherModal from './mt/weatherModal.js';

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
