// The English table: the reference every other language translates, and the fallback for any
// key another table lacks. One file per namespace under ./en/.
import common from './en/common.js';
import nav from './en/nav.js';
import sidebar from './en/sidebar.js';
import log from './en/log.js';
import location from './en/location.js';
import geolocation from './en/geolocation.js';
import alerts from './en/alerts.js';
import notifications from './en/notifications.js';
import a11y from './en/a11y.js';
import dataTable from './en/dataTable.js';
import languagePicker from './en/languagePicker.js';
import translationMode from './en/translationMode.js';
import glance from './en/glance.js';
import session from './en/session.js';
import live from './en/live.js';
import obstruction from './en/obstruction.js';
import utils from './en/utils.js';
import analytics from './en/analytics.js';
import hardwareInsights from './en/hardwareInsights.js';
import strip from './en/strip.js';
import update from './en/update.js';
import reboot from './en/reboot.js';
import chart from './en/chart.js';
import history from './en/history.js';
import connection from './en/connection.js';
import splash from './en/splash.js';
import blur from './en/blur.js';
import screenshot from './en/screenshot.js';
import reports from './en/reports.js';
import ping from './en/ping.js';
import tools from './en/tools.js';
import debug from './en/debug.js';
import modals from './en/modals.js';
import diagnostics from './en/diagnostics.js';
import settings from './en/settings.js';
import markerSettings from './en/markerSettings.js';
import router from './en/router.js';
import devices from './en/devices.js';
import starlink from './en/starlink.js';
import weather from './en/weather.js';
import weatherModal from './en/weatherModal.js';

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
