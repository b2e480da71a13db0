// The Danish table. One file per namespace under ./da/.
import common from './da/common.js';
import nav from './da/nav.js';
import sidebar from './da/sidebar.js';
import log from './da/log.js';
import location from './da/location.js';
import geolocation from './da/geolocation.js';
import alerts from './da/alerts.js';
import notifications from './da/notifications.js';
import a11y from './da/a11y.js';
import dataTable from './da/dataTable.js';
import languagePicker from './da/languagePicker.js';
import translationMode from './da/translationMode.js';
import glance from './da/glance.js';
import session from './da/session.js';
import live from './da/live.js';
import obstruction from './da/obstruction.js';
import utils from './da/utils.js';
import analytics from './da/analytics.js';
import hardwareInsights from './da/hardwareInsights.js';
import strip from './da/strip.js';
import update from './da/update.js';
import reboot from './da/reboot.js';
import chart from './da/chart.js';
import history from './da/history.js';
import connection from './da/connection.js';
import splash from './da/splash.js';
import blur from './da/blur.js';
import screenshot from './da/screenshot.js';
import reports from './da/reports.js';
import ping from './da/ping.js';
import tools from './da/tools.js';
import debug from './da/debug.js';
import modals from './da/modals.js';
import diagnostics from './da/diagnostics.js';
import settings from './da/settings.js';
import markerSettings from './da/markerSettings.js';
import router from './da/router.js';
import devices from './da/devices.js';
import starlink from './da/starlink.js';
import weather from './da/weather.js';
import weatherModal from './da/weatherModal.js';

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
