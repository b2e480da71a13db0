// The Icelandic table. One file per namespace under ./is/.
import common from './is/common.js';
import nav from './is/nav.js';
import sidebar from './is/sidebar.js';
import log from './is/log.js';
import location from './is/location.js';
import geolocation from './is/geolocation.js';
import alerts from './is/alerts.js';
import notifications from './is/notifications.js';
import a11y from './is/a11y.js';
import dataTable from './is/dataTable.js';
import languagePicker from './is/languagePicker.js';
import translationMode from './is/translationMode.js';
import glance from './is/glance.js';
import session from './is/session.js';
import live from './is/live.js';
import obstruction from './is/obstruction.js';
import utils from './is/utils.js';
import analytics from './is/analytics.js';
import hardwareInsights from './is/hardwareInsights.js';
import strip from './is/strip.js';
import update from './is/update.js';
import reboot from './is/reboot.js';
import chart from './is/chart.js';
import history from './is/history.js';
import connection from './is/connection.js';
import splash from './is/splash.js';
import blur from './is/blur.js';
import screenshot from './is/screenshot.js';
import reports from './is/reports.js';
import ping from './is/ping.js';
import tools from './is/tools.js';
import debug from './is/debug.js';
import modals from './is/modals.js';
import diagnostics from './is/diagnostics.js';
import settings from './is/settings.js';
import markerSettings from './is/markerSettings.js';
import router from './is/router.js';
import devices from './is/devices.js';
import starlink from './is/starlink.js';
import weather from './is/weather.js';
import weatherModal from './is/weatherModal.js';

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
